// The dino-museum executable in its automation mode, run as a child process.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

using namespace testing_support;

// `args` is the whole command line; the script comes on standard input.
GameRun App(const TempDir& dir, const std::string& script, const std::string& args) {
    // Nothing is added to the options here, so a test that wants a headless run fed from standard
    // input must put --headless --script - in `args` itself.
    return RunGame({.userDir = dir / "user", .files = dir / "run", .options = args, .scriptOnStdin = true}, script);
}

// Each test gets a new instance and so its own empty `dir`. The skip sits in SetUp because gtest
// then leaves out the test body, which a skip in a helper called from the body would not do.
struct AppFixture : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    }
};

}  // namespace

TEST_F(AppFixture, ScriptFromStandardInputAnswersDumpsAndSavesPreferences) {
    GameRun r = App(dir, "frames 5\ndump -\nscreenshot " + (dir / "shot.png") + "\nquit\n",
                "--headless --script - --seed 3 --size 640x360 --fps 30 --locale es_ES");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = FirstDump(r.out);
    EXPECT_EQ(j["frame"], 5);
    // Time follows the frame count at the requested rate: 5 frames at 30 fps give 5/30, about
    // 0.167 s, whatever the run took on the wall clock.
    EXPECT_NEAR(j["time"].get<double>(), 5.0 / 30, 1e-6);
    EXPECT_EQ(j["activeScene"]["buildIndex"], 0);
    // Asked with contains() because operator[] on a non-const json would insert a missing key as
    // null.
    for (const char* key : {"realtime", "scenes", "objects", "prefs", "audioPaused"}) EXPECT_TRUE(j.contains(key)) << key;
    SDL_Surface* png = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 640);
    EXPECT_EQ(png->h, 360);
    SDL_FreeSurface(png);
    EXPECT_TRUE(fs::exists(dir / "user/prefs.bin"));
}

TEST_F(AppFixture, BadScriptLineEndsWithItsNumberAndAnError) {
    // The unknown command is the second line, after a valid one, so the number in the message
    // shows that lines are counted from 1.
    GameRun r = App(dir, "frames 2\nfly away\nframes 2\n", "--headless --script -");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("script line 2: unknown command 'fly'"), std::string::npos) << r.err;
}

TEST_F(AppFixture, BadCommandLinesAndMissingContentAreRefused) {
    struct Case { std::string args; const char* message; };
    const Case cases[] = {
        {"--headless", "needs --script"},
        {"--headless --script - --size 12", "--size needs"},
        {"--headless --script - --safe-area 1,2,3", "--safe-area needs"},
        {"--frobnicate", "unknown option"},
        {"--headless --script - --content '" + (dir / "nowhere") + "'", "content folder"},
        {"--headless --script '" + (dir / "missing.txt") + "'", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The script is a plain quit, so a non-zero exit has to come from the command line.
        GameRun r = App(dir, "quit\n", c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A user folder that cannot be written (here a file stands in its place): the game still plays,
// and says so once at the start, naming the folder and the reason.
TEST_F(AppFixture, AnUnwritableUserFolderIsNamedOnceAtTheStartAndTheGamePlays) {
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // app starts.
    std::ofstream(dir / "user") << "not a folder";
    GameRun r = App(dir, "wait 4\ndump -\nquit\n", "--headless --script - --seed 3 --size 640x360");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = FirstDump(r.out);
    EXPECT_EQ(j["activeScene"]["name"], "Intro");
    const std::string said = "the user folder '" + (dir / "user") + "' cannot be written (it is a file, not a folder)";
    const auto first = r.err.find(said);
    // Must stop the test on npos: first + 1 would wrap to 0 and the next search would prove
    // nothing about a repeat.
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "said once";
    EXPECT_NE(r.err.find("settings and dinosaurs will not be kept"), std::string::npos);
}
