// The parental area end to end in the executable's automation mode, on a French device: the
// cross-promotion tap and a child's year open nothing; an adult's year opens the parents' menu,
// whose rating button hands the game's store address to the host bridge.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

using namespace testing_support;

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

TEST(ParentalEndToEnd, OnAFrenchDeviceOnlyAnAdultsYearLeadsToTheStore) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir dir;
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
    const GameRun run = RunGame({.userDir = dir / "user", .files = dir / "run", .options = "--locale fr_FR"}, script);
    ASSERT_TRUE(run.ok()) << run.err;

    const nlohmann::json dump = FirstDump(run.out);
    ASSERT_TRUE(dump.is_object()) << run.out;
    EXPECT_TRUE(ActiveIn(dump, "Info")) << "the adult's year opened the parents' menu";

    const std::string log = Slurp(dir / "user/game.log");
    EXPECT_EQ(Occurrences(log, "HostBridge: opening"), 1) << "only the rating tap, after the gate, opens a link\n" << log;
    EXPECT_EQ(Occurrences(log, "HostBridge: opening 'market://details?id="), 1) << log;
    EXPECT_NE(log.find("headless run, 'xdg-open' not started"), std::string::npos) << "a scripted run starts no opener";
    EXPECT_TRUE(fs::exists(dir / "gate_fr.png"));
    EXPECT_TRUE(fs::exists(dir / "menu_fr.png"));
}

}  // namespace
