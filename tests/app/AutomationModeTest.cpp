// The dino-museum executable in its automation mode, run as a child process.
#include <SDL_image.h>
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
    return (fs::path(buf).parent_path().parent_path() / "dino-museum").string();   // build/tests/.. -> build
}

std::string Slurp(const std::string& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome App(const testing_support::TempDir& dir, const std::string& script, const std::string& args) {
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "'" + AppPath() + "' " + args + " --user-dir '" + (dir / "user") + "' < '" + (dir / "script.txt") +
                      "' > '" + (dir / "out.txt") + "' 2> '" + (dir / "err.txt") + "'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}

struct AppFixture : ::testing::Test {
    testing_support::TempDir dir;
    void SetUp() override {
        if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    }
};

}  // namespace

TEST_F(AppFixture, ScriptFromStandardInputAnswersDumpsAndSavesPreferences) {
    Outcome r = App(dir, "frames 5\ndump -\nscreenshot " + (dir / "shot.png") + "\nquit\n",
                "--headless --script - --seed 3 --size 640x360 --fps 30 --locale es_ES");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(j["frame"], 5);
    EXPECT_NEAR(j["time"].get<double>(), 5.0 / 30, 1e-6);
    EXPECT_EQ(j["activeScene"]["buildIndex"], 0);
    for (const char* key : {"realtime", "scenes", "objects", "prefs", "audioPaused"}) EXPECT_TRUE(j.contains(key)) << key;
    SDL_Surface* png = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 640);
    EXPECT_EQ(png->h, 360);
    SDL_FreeSurface(png);
    EXPECT_TRUE(fs::exists(dir / "user/prefs.bin"));
}

TEST_F(AppFixture, BadScriptLineEndsWithItsNumberAndAnError) {
    Outcome r = App(dir, "frames 2\nfly away\nframes 2\n", "--headless --script -");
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
        Outcome r = App(dir, "quit\n", c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A user folder that cannot be written (here a file stands in its place): the game still plays,
// and says so once at the start, naming the folder and the reason.
TEST_F(AppFixture, AnUnwritableUserFolderIsNamedOnceAtTheStartAndTheGamePlays) {
    std::ofstream(dir / "user") << "not a folder";
    Outcome r = App(dir, "wait 4\ndump -\nquit\n", "--headless --script - --seed 3 --size 640x360");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    EXPECT_EQ(j["activeScene"]["name"], "Intro");
    const std::string said = "the user folder '" + (dir / "user") + "' cannot be written (it is a file, not a folder)";
    const auto first = r.err.find(said);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "said once";
    EXPECT_NE(r.err.find("settings and dinosaurs will not be kept"), std::string::npos);
}
