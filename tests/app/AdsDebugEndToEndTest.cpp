// The ads debug switch on the real app: with --ads-debug the overlay lies over the game and its
// button leads to the ads test scene; without it a child's run has neither.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace testing_support;

GameRun RunApp(const TempDir& dir, const std::string& script, const std::string& args) {
    return RunGame({.userDir = dir / "user", .files = dir / "run", .options = args}, script);
}

// The object names of every dump the run printed, one set per dump.
std::vector<std::set<std::string>> Names(const GameRun& run) {
    std::vector<std::set<std::string>> out;
    for (const auto& dump : Dumps(run.out)) {
        std::set<std::string> names;
        for (const auto& o : dump["objects"]) names.insert(o["name"].get<std::string>());
        out.push_back(std::move(names));
    }
    return out;
}

TEST(AdsDebugEndToEnd, OverlayAndTestSceneOnlyWithTheSwitch) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    {
        TempDir dir;
        const GameRun run = RunApp(dir, "wait 6\ndump -\ntap-object TestSceneButton\nwait 2\ndump -\nquit\n", "--ads-debug");
        ASSERT_TRUE(run.ok()) << run.err;
        const auto dumps = Names(run);
        ASSERT_EQ(dumps.size(), 2u);
        EXPECT_TRUE(dumps[0].count("DebugTexts")) << "the overlay is over the main menu";
        EXPECT_TRUE(dumps[0].count("SingularAdImpressionTracker")) << "revenue reporting runs beside the manager";
        EXPECT_TRUE(dumps[1].count("NativeMenu")) << "its button leads to the test scene";
        EXPECT_TRUE(dumps[1].count("DebugTexts")) << "and the overlay stays";
    }
    {
        TempDir dir;
        // tap-object fails on a name that is not there, so the run ends early and is not "ok".
        const GameRun run = RunApp(dir, "wait 6\ndump -\ntap-object TestSceneButton\nquit\n", "");
        const auto dumps = Names(run);
        ASSERT_GE(dumps.size(), 1u) << run.err;
        EXPECT_FALSE(dumps[0].count("DebugTexts")) << "no overlay in a child's run";
        EXPECT_FALSE(dumps[0].count("TestSceneButton"));
        for (const auto& d : dumps) EXPECT_FALSE(d.count("NativeMenu"));
    }
}

}  // namespace
