// The parental area end to end in the executable's automation mode, on a French device: the
// cross-promotion tap and a child's year open nothing; an adult's year opens the parents' menu,
// whose rating button hands the game's store address to the host bridge.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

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

std::string Slurp(const std::string& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

int ThisYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

std::string TypeYear(int year) {
    std::string lines;
    for (char d : std::to_string(year)) lines += std::string("tap-object GateDigit") + d + "\n";
    return lines;
}

bool ActiveIn(const nlohmann::json& dump, const std::string& name) {
    for (const auto& o : dump["objects"])
        if (o["name"] == name) return o["active"].get<bool>();
    return false;
}

TEST(ParentalEndToEnd, OnAFrenchDeviceOnlyAnAdultsYearLeadsToTheStore) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir dir;
    const int year = ThisYear();
    const std::string script =
        // France asks for the parents' consent to ads first; the form is answered before the rest.
        "wait 12\n"
        "tap-object AcceptButton\n"
        "wait 1\n"
        "tap-object CrossPromoButton\n" + TypeYear(year - 5) +   // a child at the promotion: nothing opens
        "wait 0.5\n"
        "tap-object ParentalButton\n"
        "tap-object GateDigit1\ntap-object GateDigit9\ntap-object GateDigit8\n"
        "wait 0.5\n"
        "screenshot " + (dir / "gate_fr.png") + "\n"
        "key escape\nwait 0.5\n"
        "tap-object ParentalButton\n" + TypeYear(year - 35) +
        "wait 0.5\n"
        "screenshot " + (dir / "menu_fr.png") + "\n"
        "dump -\n"
        "tap-object RateApp\n"
        "wait 0.2\n"
        "quit\n";
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "'" + AppPath() + "' --headless --script '" + (dir / "script.txt") + "' --locale fr_FR --user-dir '" +
                            (dir / "user") + "' > '" + (dir / "out.txt") + "' 2> '" + (dir / "err.txt") + "'";
    const int status = std::system(cmd.c_str());
    const std::string err = Slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;

    const std::string out = Slurp(dir / "out.txt");
    const nlohmann::json dump = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
    ASSERT_TRUE(dump.is_object()) << out;
    EXPECT_TRUE(ActiveIn(dump, "Info")) << "the adult's year opened the parents' menu";

    const std::string log = Slurp(dir / "user/game.log");
    EXPECT_EQ(Count(log, "HostBridge: opening"), 1) << "only the rating tap, after the gate, opens a link\n" << log;
    EXPECT_EQ(Count(log, "HostBridge: opening 'market://details?id="), 1) << log;
    EXPECT_NE(log.find("headless run, 'xdg-open' not started"), std::string::npos) << "a scripted run starts no opener";
    EXPECT_TRUE(fs::exists(dir / "gate_fr.png"));
    EXPECT_TRUE(fs::exists(dir / "menu_fr.png"));
}

}  // namespace
