// The rating prompt end to end in the executable's automation mode, three starts from one fresh
// user folder: the first shows no prompt, the second shows it and the crossed-out bell declines
// for good, the third shows none.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

using namespace testing_support;

// One start of the game on `user`; the first dump of the script, parsed.
nlohmann::json Start(const TempDir& dir, const std::string& name, const std::string& script) {
    const GameRun run = RunGame({.userDir = dir / "user", .files = dir / name}, script);
    EXPECT_TRUE(run.ok()) << run.err;
    nlohmann::json dump = FirstDump(run.out);
    EXPECT_TRUE(dump.is_object()) << name << ": " << run.out;
    return dump;
}

TEST(RateEndToEnd, TheSecondStartAsksAndTheBellStopsTheAsking) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir dir;

    nlohmann::json d = Start(dir, "first", "wait 6\ndump -\nquit\n");
    EXPECT_EQ(d["activeScene"]["name"], "Intro");
    EXPECT_FALSE(ActiveIn(d, "RatePanel")) << "a new player is not asked";
    EXPECT_EQ(d["prefs"]["PP_TRIEDSHOW"], 1);

    d = Start(dir, "second", "wait 6\ndump -\nscreenshot " + (dir / "prompt.png") +
                                 "\ntap-object RateNever\nwait 0.5\nquit\n");
    EXPECT_TRUE(ActiveIn(d, "RatePanel"));
    EXPECT_TRUE(ActiveIn(d, "RateButton"));
    EXPECT_TRUE(ActiveIn(d, "RateClose"));
    EXPECT_TRUE(fs::exists(dir / "prompt.png"));

    d = Start(dir, "third", "wait 6\ndump -\nquit\n");
    EXPECT_EQ(d["activeScene"]["name"], "Intro");
    EXPECT_FALSE(ActiveIn(d, "RatePanel"));
    EXPECT_EQ(d["prefs"]["PP_NoShow"], 1);
    EXPECT_TRUE(ActiveIn(d, "MainMenuRateButton")) << "the menu's rating button stays";
}

}  // namespace
