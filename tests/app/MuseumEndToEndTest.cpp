// The museum in the built game: a user folder holding two saved dinosaurs of two species, the
// main menu's play button into the museum, swipes between the habitats, a close-up and back,
// then a second start of the game on the same folder that shows the same museum.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage/Preferences.h"
#include "game/catalogue/PlayerData.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;
using namespace testing_support;

GameRun Play(const std::string& userDir, const std::string& script) {
    return RunGame({.userDir = userDir, .files = userDir + "/run", .options = "--seed 7 --size 2400x1080"}, script);
}

double X(const json& dump, const std::string& name) {
    const json* o = FindObject(dump, name);
    return o ? (*o)["position"][0].get<double>() : 1e9;
}

// From the main menu, with dinosaurs saved, the play button goes to the museum.
const char* kIntoTheMuseum =
    "wait 6\n"
    "tap-object PlayButton\n"
    "wait 4.5\n";

TEST(MuseumEndToEndTest, TheSavedDinosaursInTheMuseumTheCloseUpAndASecondStart) {
    TempDir user;
    {
        // Two games' dinosaurs, saved as the controller saves them.
        TestWorld world;
        engine::Preferences::Open(user.path() + "/prefs.bin");
        // A parent who declined the rating prompt for good: the second start shows the museum alone.
        engine::Preferences::SetInt("PP_NoShow", 1);
        PlayerData store;
        store.AddDino(0, {{1, 0, 0, 1}, {1, 1, 0, 1}});
        store.AddDino(1, {{0, 0, 1, 1}, {1, 0.5f, 0.8f, 1}});
        engine::Preferences::Close();
    }
    const std::string d = user.path() + "/";
    std::string script = kIntoTheMuseum;
    script += "dump " + d + "open.json\nscreenshot " + d + "first.png\n";
    script += "drag 600 540 1800 540 0.1\nwait 1.5\ndump " + d + "swiped.json\n";
    script += "tap 1200 540\nwait 1.5\ndump " + d + "inspect.json\n";
    script += "tap-object CloseInspectButton\nwait 3\ndump " + d + "back.json\nquit\n";
    const GameRun run = Play(user.path(), script);
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    // No species in play: the last habitat with dinosaurs, between its neighbours.
    json open = ReadJson(d + "open.json");
    ASSERT_EQ(open["activeScene"]["buildIndex"], 6) << run.out << run.err;
    EXPECT_TRUE(ActiveIn(open, "MuseumDino1_0"));
    EXPECT_FALSE(ActiveIn(open, "MuseumDino1_1"));
    EXPECT_TRUE(ActiveIn(open, "MuseumDino0_0")) << "habitat 0 on its left";
    EXPECT_TRUE(ActiveIn(open, "BiomaClosed2")) << "closed 2 on its right";
    EXPECT_LT(X(open, "Bioma0"), X(open, "Bioma1"));
    EXPECT_GT(X(open, "BiomaClosed2"), X(open, "Bioma1"));

    // A swipe to the right brings habitat 0 to the camera; a tap opens its close-up.
    json swiped = ReadJson(d + "swiped.json");
    EXPECT_NEAR(X(swiped, "Main Camera"), X(swiped, "Bioma0"), 1e-3);
    json inspect = ReadJson(d + "inspect.json");
    EXPECT_EQ(inspect["activeScene"]["buildIndex"], 7);
    EXPECT_TRUE(ActiveIn(inspect, "InspectDino"));
    json back = ReadJson(d + "back.json");
    EXPECT_EQ(back["activeScene"]["buildIndex"], 6);
    EXPECT_NEAR(X(back, "Main Camera"), X(back, "Bioma0"), 1e-3) << "back on the habitat that was inspected";

    // A second start on the same folder: the same museum, pixel for pixel.
    ASSERT_EQ(Play(user.path(), std::string(kIntoTheMuseum) + "screenshot " + d + "second.png\nquit\n").code, 0);
    const std::string first = Slurp(d + "first.png"), second = Slurp(d + "second.png");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the museum after a restart differs from before it";
}

}  // namespace
