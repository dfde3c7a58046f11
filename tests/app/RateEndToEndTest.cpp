// The rating prompt end to end in the executable's automation mode, three starts from one fresh
// user folder: the first shows no prompt, the second shows it and the crossed-out bell declines
// for good, the third shows none.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

std::string AppPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return (fs::path(buf).parent_path().parent_path() / "dino-museum").string();  // build/tests/.. -> build
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

bool ActiveIn(const nlohmann::json& dump, const std::string& name) {
    for (const auto& o : dump["objects"])
        if (o["name"] == name) return o["active"].get<bool>();
    return false;
}

// One start of the game on `user`; the first dump of the script, parsed.
nlohmann::json Start(const testing_support::TempDir& dir, const std::string& name, const std::string& script) {
    std::ofstream(dir / (name + ".txt")) << script;
    const std::string cmd = "'" + AppPath() + "' --headless --script '" + (dir / (name + ".txt")) + "' --user-dir '" +
                            (dir / "user") + "' > '" + (dir / (name + ".out")) + "' 2> '" + (dir / (name + ".err")) + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(dir / (name + ".err"));
    const std::string out = Slurp(dir / (name + ".out"));
    nlohmann::json dump = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
    EXPECT_TRUE(dump.is_object()) << name << ": " << out;
    return dump;
}

TEST(RateEndToEnd, TheSecondStartAsksAndTheBellStopsTheAsking) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir dir;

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
