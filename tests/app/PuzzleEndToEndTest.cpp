// The puzzle end to end: the built game in its automation mode, from a fresh user folder, goes
// from the main menu through the dig into the puzzle, drags every bone onto its place and
// watches the celebration hand over to the colouring scene's warm-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing_support;

// Runs the game headless on a script; the same seed gives the same run every time.
GameRun Play(const std::string& userDir, const std::string& script, const std::string& size) {
    return RunGame({.userDir = userDir, .files = userDir + "/run", .options = "--seed 7 --size " + size}, script);
}

const char* kIntoTheDig =
    "wait 6\n"
    "tap-object PlayButton\n"
    "wait 3.5\n";

class PuzzleEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PuzzleEndToEndTest, MenuDigAndPuzzleEndInTheCelebrationAndTheColouringWarmUp) {
    const std::string size = GetParam();
    TempDir first, second;
    // DM_SHOTS keeps the screenshots for a look; otherwise they go with the user folder.
    const char* keep = std::getenv("DM_SHOTS");
    const std::string shots = keep ? keep : second.path();

    GameRun look = Play(first.path(), std::string(kIntoTheDig) + "dump -\nquit\n", size);
    ASSERT_EQ(look.code, 0) << look.out;
    json dump = FirstDump(look.out);
    ASSERT_FALSE(dump.is_discarded()) << look.out;
    const std::vector<std::string> bones = ActiveWith(dump, "Bone");
    ASSERT_GE(bones.size(), 1u);

    // The dig, the hand-over (celebration, exit, the puzzle's entry and the bones' fall), then
    // every bone onto its own place.
    std::string script = kIntoTheDig;
    for (auto& b : bones) script += "scratch-object " + b + " 1\n";
    script += "wait 11\n";
    script += "dump " + second.path() + "/start.json\n";
    script += "screenshot " + shots + "/e2e_puzzle_start_" + size + ".png\n";
    for (std::size_t i = 0; i < bones.size(); ++i)
        script += "drag-object Piece" + std::to_string(i) + " Slot" + std::to_string(i) + " 0.6\nwait 0.3\n";
    script += "dump " + second.path() + "/complete.json\n";
    script += "screenshot " + shots + "/e2e_puzzle_complete_" + size + ".png\n";
    script += "wait 5\nquit\n";
    GameRun run = Play(second.path(), script, size);
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    json start = ReadJson(second.path() + "/start.json");
    EXPECT_EQ(start["activeScene"]["buildIndex"], 3);
    int pieces = 0;
    for (auto& o : start["objects"]) pieces += Has(o, "PuzzlePiece") && o["active"] == true;
    EXPECT_EQ(pieces, static_cast<int>(bones.size())) << "one piece per bone dug out";

    // Every bone in place: each piece's art now hangs under its slot, and the celebration shows.
    json complete = ReadJson(second.path() + "/complete.json");
    bool celebration = false;
    int placed = 0;
    for (auto& o : complete["objects"]) {
        if (Has(o, "VictoryCelebration") && o["active"] == true) celebration = true;
        const std::string path = o["path"];
        if (o["name"] == "Bone" && path.find("/Slot") != std::string::npos) ++placed;
    }
    EXPECT_EQ(placed, static_cast<int>(bones.size()));
    EXPECT_TRUE(celebration) << "the celebration follows the last bone";

    // The celebration warms up the scene after the puzzle (the colouring, build index 4).
    const std::string& err = run.err;
    EXPECT_NE(err.find("CurrentScene: 3"), std::string::npos) << err;

    ASSERT_TRUE(fs::exists(AnalyticsLogPath(second.path())));
    std::string species;
    bool play = false, leave = false;
    for (const AnalyticsEvent& e : ReadAnalyticsEvents(second.path())) {
        if (e.param("minigame_name")["value"] != "puzzle") continue;
        if (e.name == "minigame_play") {
            play = true;
            species = e.param("dinosaurs_name")["value"].get<std::string>();
        }
        if (e.name == "minigame_leave") {
            leave = true;
            EXPECT_EQ(e.param("dinosaurs_name")["value"], species);
            EXPECT_EQ(e.param("time_until_leave")["type"], "double");
        }
    }
    EXPECT_TRUE(play);
    EXPECT_TRUE(leave);
    EXPECT_FALSE(species.empty());
}

INSTANTIATE_TEST_SUITE_P(Screens, PuzzleEndToEndTest, ::testing::Values("1280x720", "2400x1080"));

}  // namespace
