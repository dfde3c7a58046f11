// The ads pieces on the real app: the stall watchdog (a 6 s hang of the main loop is reported
// once, by name, counted in the preference store and sent to analytics) and the consent form.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

std::string AppPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return (fs::path(buf).parent_path().parent_path() / "dino-museum").string();
}

std::string Slurp(const std::string& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Runs the app headless with `script`; false when it did not end well.
bool RunApp(const testing_support::TempDir& dir, const std::string& script, const std::string& args = "") {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "'" + AppPath() + "' --headless --script '" + (dir / "script.txt") + "' --user-dir '" +
                            (dir / "user") + "' " + args + " > '" + (dir / "out.txt") + "' 2> '" + (dir / "err.txt") + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

nlohmann::json FirstDump(const testing_support::TempDir& dir) {
    const std::string out = Slurp(dir / "out.txt");
    return nlohmann::json::parse(out.substr(0, out.find('\n')));
}

bool HasObject(const nlohmann::json& dump, const std::string& name) {
    for (const auto& o : dump["objects"])
        if (o["name"] == name) return true;
    return false;
}

TEST(AdsEndToEnd, ASixSecondHangIsReportedOnceByNameAndCounted) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir dir;
    const bool ok = RunApp(dir, "wait 2\nstall 6\nwait 1\ndump -\nquit\n");
    const std::string err = Slurp(dir / "err.txt");
    ASSERT_TRUE(ok) << err;

    EXPECT_EQ(Occurrences(err, "AdsManager.ANRDetected"), 1) << err;
    EXPECT_EQ(Occurrences(err, "[ANR tracker]: "), 1) << err;
    EXPECT_EQ(FirstDump(dir)["prefs"]["lPakru8h2eXFEcwT"], 1);

    int anrEvents = 0;
    std::ifstream events(dir / "user/analytics/events.jsonl");
    for (std::string line; std::getline(events, line);) {
        const auto e = nlohmann::json::parse(line);
        if (e["name"] != "ANR") continue;
        ++anrEvents;
        EXPECT_EQ(e["params"], nlohmann::json::parse(R"([{"name":"count","type":"string","value":"1"}])"));
    }
    EXPECT_EQ(anrEvents, 1);
}

TEST(AdsEndToEnd, ARegulatedCountryGetsTheConsentFormOnceAndTheChoiceIsKept) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir dir;
    ASSERT_TRUE(RunApp(dir, "wait 12\ndump -\ntap-object AcceptButton\nwait 1\ndump -\nquit\n", "--locale fr_FR"))
        << Slurp(dir / "err.txt");
    const std::string out = Slurp(dir / "out.txt");
    const auto second = nlohmann::json::parse(out.substr(out.find('\n') + 1));
    EXPECT_TRUE(HasObject(FirstDump(dir), "ConsentForm"));
    EXPECT_FALSE(HasObject(second, "ConsentForm"));
    EXPECT_EQ(second["prefs"]["consent_sandbox_choice"], 1);

    // The next start remembers the answer and asks nothing.
    ASSERT_TRUE(RunApp(dir, "wait 12\ndump -\nquit\n", "--locale fr_FR"));
    EXPECT_FALSE(HasObject(FirstDump(dir), "ConsentForm"));
    EXPECT_NE(Slurp(dir / "err.txt").find("Can request Ads"), std::string::npos);
}

}  // namespace
