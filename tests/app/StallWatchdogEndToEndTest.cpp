// The stall watchdog on the real app: a 6 s hang of the main loop is reported once, by name,
// counted in the preference store and sent to analytics.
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

// Steps two directories up from the running test binary, so a test at build/tests/x looks for
// build/dino-museum. A failed readlink gives an empty path, which makes the test skip.
std::string AppPath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the zero added below.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return (fs::path(buf).parent_path().parent_path() / "dino-museum").string();
}

std::string Slurp(const std::string& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Counts matches that don't overlap: "aa" in "aaaa" gives 2. An empty `what` would never advance,
// so callers must pass some text.
int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(StallWatchdogEndToEnd, ASixSecondHangIsReportedOnceByNameAndCounted) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the game starts.
    std::ofstream(dir / "script.txt") << "wait 2\nstall 6\nwait 1\ndump -\nquit\n";
    const std::string cmd = "'" + AppPath() + "' --headless --script '" + (dir / "script.txt") + "' --user-dir '" +
                            (dir / "user") + "' > '" + (dir / "out.txt") + "' 2> '" + (dir / "err.txt") + "'";
    const int status = std::system(cmd.c_str());
    const std::string err = Slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;

    EXPECT_EQ(Occurrences(err, "AdsManager.ANRDetected"), 1) << err;
    EXPECT_EQ(Occurrences(err, "[ANR tracker]: "), 1) << err;
    const std::string out = Slurp(dir / "out.txt");
    // The dump is read as the first line of stdout; stderr goes to its own file.
    const auto dump = nlohmann::json::parse(out.substr(0, out.find('\n')));
    EXPECT_EQ(dump["prefs"]["lPakru8h2eXFEcwT"], 1);

    int anrEvents = 0;
    std::ifstream events(dir / "user/analytics/events.jsonl");
    for (std::string line; std::getline(events, line);) {
        const auto e = nlohmann::json::parse(line);
        // Other events share this log and are passed over. If the file is missing the loop never
        // runs, and the count of 0 fails below.
        if (e["name"] != "ANR") continue;
        ++anrEvents;
        EXPECT_EQ(e["params"], nlohmann::json::parse(R"([{"name":"count","type":"string","value":"1"}])"));
    }
    EXPECT_EQ(anrEvents, 1);
}

}  // namespace
