// The ads pieces on the real app: the stall watchdog (a 6 s hang of the main loop is reported
// once, by name, counted in the preference store and sent to analytics) and the consent form.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace testing_support;

// Runs the app headless with `script`.
GameRun RunApp(const TempDir& dir, const std::string& script, const std::string& args = "") {
    return RunGame({.userDir = dir / "user", .files = dir / "run", .options = args}, script);
}

TEST(AdsEndToEnd, ASixSecondHangIsReportedOnceByNameAndCounted) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir dir;
    const GameRun run = RunApp(dir, "wait 2\nstall 6\nwait 1\ndump -\nquit\n");
    const std::string& err = run.err;
    ASSERT_TRUE(run.ok()) << err;

    EXPECT_EQ(Occurrences(err, "AdsManager.ANRDetected"), 1) << err;
    EXPECT_EQ(Occurrences(err, "[ANR tracker]: "), 1) << err;
    EXPECT_EQ(FirstDump(run.out)["prefs"]["lPakru8h2eXFEcwT"], 1);

    int anrEvents = 0;
    for (const AnalyticsEvent& e : ReadAnalyticsEvents(dir / "user")) {
        if (e.name != "ANR") continue;
        ++anrEvents;
        EXPECT_EQ(e.params, nlohmann::json::parse(R"([{"name":"count","type":"string","value":"1"}])"));
    }
    EXPECT_EQ(anrEvents, 1);
}

TEST(AdsEndToEnd, ARegulatedCountryGetsTheConsentFormOnceAndTheChoiceIsKept) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir dir;
    GameRun run = RunApp(dir, "wait 12\ndump -\ntap-object AcceptButton\nwait 1\ndump -\nquit\n", "--locale fr_FR");
    ASSERT_TRUE(run.ok()) << run.err;
    const auto dumps = Dumps(run.out);
    ASSERT_EQ(dumps.size(), 2u) << run.out;
    EXPECT_TRUE(HasObject(dumps[0], "ConsentForm"));
    EXPECT_FALSE(HasObject(dumps[1], "ConsentForm"));
    EXPECT_EQ(dumps[1]["prefs"]["consent_sandbox_choice"], 1);

    // The next start remembers the answer and asks nothing.
    run = RunApp(dir, "wait 12\ndump -\nquit\n", "--locale fr_FR");
    ASSERT_TRUE(run.ok());
    EXPECT_FALSE(HasObject(FirstDump(run.out), "ConsentForm"));
    EXPECT_NE(run.err.find("Can request Ads"), std::string::npos);
}

}  // namespace
