// The ads debug switch on the real app: with --ads-debug the overlay lies over the game and its
// button leads to the ads test scene; without it a child's run has neither.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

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

std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

bool RunApp(const testing_support::TempDir& dir, const std::string& script, const std::string& args) {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "'" + AppPath() + "' --headless --script '" + (dir / "script.txt") + "' --user-dir '" +
                            (dir / "user") + "' " + args + " > '" + (dir / "out.txt") + "' 2> '" + (dir / "err.txt") + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The object names of every dump the run printed, one set per dump.
std::vector<std::set<std::string>> Dumps(const testing_support::TempDir& dir) {
    std::vector<std::set<std::string>> out;
    std::istringstream lines(Slurp(dir / "out.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '{') continue;
        std::set<std::string> names;
        const nlohmann::json dump = nlohmann::json::parse(line);
        for (const auto& o : dump["objects"]) names.insert(o["name"].get<std::string>());
        out.push_back(std::move(names));
    }
    return out;
}

TEST(AdsDebugEndToEnd, OverlayAndTestSceneOnlyWithTheSwitch) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    {
        testing_support::TempDir dir;
        ASSERT_TRUE(RunApp(dir, "wait 6\ndump -\ntap-object TestSceneButton\nwait 2\ndump -\nquit\n", "--ads-debug"))
            << Slurp(dir / "err.txt");
        const auto dumps = Dumps(dir);
        ASSERT_EQ(dumps.size(), 2u);
        EXPECT_TRUE(dumps[0].count("DebugTexts")) << "the overlay is over the main menu";
        EXPECT_TRUE(dumps[0].count("SingularAdImpressionTracker")) << "revenue reporting runs beside the manager";
        EXPECT_TRUE(dumps[1].count("NativeMenu")) << "its button leads to the test scene";
        EXPECT_TRUE(dumps[1].count("DebugTexts")) << "and the overlay stays";
    }
    {
        testing_support::TempDir dir;
        // tap-object fails on a name that is not there, so the run ends early and is not "ok".
        RunApp(dir, "wait 6\ndump -\ntap-object TestSceneButton\nquit\n", "");
        const auto dumps = Dumps(dir);
        ASSERT_GE(dumps.size(), 1u) << Slurp(dir / "err.txt");
        EXPECT_FALSE(dumps[0].count("DebugTexts")) << "no overlay in a child's run";
        EXPECT_FALSE(dumps[0].count("TestSceneButton"));
        for (const auto& d : dumps) EXPECT_FALSE(d.count("NativeMenu"));
    }
}

}  // namespace
