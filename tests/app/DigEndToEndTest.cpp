// The excavation end to end: the built game in its automation mode, from a fresh user folder,
// taps play on the main menu, scratches every bone free and watches the dig end and hand over.
#include <gtest/gtest.h>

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
GameRun Play(const std::string& userDir, const std::string& script, int seed = 7, const std::string& size = "1920x1080") {
    return RunGame({.userDir = userDir, .files = userDir + "/run",
                    .options = "--seed " + std::to_string(seed) + " --size " + size}, script);
}

// From the main menu into the dig: the play button, then the curtain and the load.
const char* kIntoTheDig =
    "wait 6\n"
    "tap-object PlayButton\n"
    "wait 3.5\n";

TEST(DigEndToEndTest, EveryBoneScratchedFreeEndsTheDigWithItsEvents) {
    TempDir first, second;

    // A first run finds the bones this seed buries.
    GameRun look = Play(first.path(), std::string(kIntoTheDig) + "dump -\nquit\n");
    ASSERT_EQ(look.code, 0) << look.out;
    json dump = FirstDump(look.out);
    ASSERT_FALSE(dump.is_discarded()) << look.out;
    const std::vector<std::string> bones = ActiveWith(dump, "Bone");
    ASSERT_GE(bones.size(), 1u);

    // The same run again, this time scratching each of them.
    std::string script = kIntoTheDig;
    for (auto& b : bones) script += "scratch-object " + b + " 1\n";
    script += "wait 1.8\ndump " + second.path() + "/dug.json\n";
    script += "wait 4.5\ndump " + second.path() + "/after.json\nquit\n";
    GameRun run = Play(second.path(), script);
    ASSERT_EQ(run.code, 0) << run.out;

    json dug = ReadJson(second.path() + "/dug.json");
    int bonesSeen = 0;
    bool celebration = false;
    for (auto& o : dug["objects"]) {
        if (Has(o, "Bone")) {
            ++bonesSeen;
            EXPECT_EQ(o["active"], false) << o["name"];
        }
        if (Has(o, "VictoryCelebration") && o["active"] == true) celebration = true;
    }
    EXPECT_EQ(bonesSeen, static_cast<int>(bones.size()));
    EXPECT_TRUE(celebration) << "the celebration is shown after the last landing";

    // After the celebration the dig site has dropped out of view and the game has moved on.
    json after = ReadJson(second.path() + "/after.json");
    bool baseGone = false;
    for (auto& o : after["objects"])
        if (o["name"] == "Base" && o["scene"] == "DigGame") baseGone = o["position"][1].get<double>() < -9.5;
    EXPECT_TRUE(baseGone || after["activeScene"]["buildIndex"] != 2);

    // The analytics log of that run.
    ASSERT_TRUE(fs::exists(AnalyticsLogPath(second.path()))) << "no analytics/events.jsonl in the user folder";
    std::string species;
    bool tap = false, play = false, leave = false;
    for (const AnalyticsEvent& e : ReadAnalyticsEvents(second.path())) {
        if (e.name == "button_tap") tap = true;
        if (e.name == "minigame_play" && e.param("minigame_name")["value"] == "excavation") {
            play = true;
            species = e.param("dinosaurs_name")["value"].get<std::string>();
        }
        if (e.name == "minigame_leave" && e.param("minigame_name")["value"] == "excavation") {
            leave = true;
            EXPECT_EQ(e.param("dinosaurs_name")["value"], species);
            EXPECT_EQ(e.param("time_until_leave")["type"], "double");
            EXPECT_GT(e.param("time_until_leave")["value"].get<double>(), 1.0);
        }
    }
    EXPECT_TRUE(tap);
    EXPECT_TRUE(play);
    EXPECT_TRUE(leave);
    EXPECT_FALSE(species.empty());
}

// The short form of the many-seed runs (scripts/dig-seeds): on a wide phone and a 4:3 tablet,
// from a fresh user folder, every bone a seed buries is scratched free and the celebration shows.
// A fresh folder's first species follows from the seed: these five dig five different species,
// the long bones of the flyer and the runner among them.
TEST(DigEndToEndTest, EveryBoneIsDugOnAWidePhoneAndATablet) {
    for (const char* size : {"2400x1080", "2048x1536"}) {
        for (int seed : {1, 3, 9, 17, 21}) {
            SCOPED_TRACE(std::string(size) + " seed " + std::to_string(seed));
            TempDir first, second;
            GameRun look = Play(first.path(), std::string(kIntoTheDig) + "dump -\nquit\n", seed, size);
            ASSERT_EQ(look.code, 0) << look.out;
            json dump = FirstDump(look.out);
            ASSERT_FALSE(dump.is_discarded());
            ASSERT_EQ(dump["activeScene"]["buildIndex"], 2);
            std::string script = kIntoTheDig;
            const std::vector<std::string> bones = ActiveWith(dump, "Bone");
            for (const std::string& b : bones) script += "scratch-object " + b + " 1\n";
            ASSERT_GE(bones.size(), 1u);
            script += "wait 1.8\ndump " + second.path() + "/dug.json\nquit\n";
            GameRun run = Play(second.path(), script, seed, size);
            ASSERT_EQ(run.code, 0) << run.out;
            json dug = ReadJson(second.path() + "/dug.json");
            bool celebration = false;
            for (auto& o : dug["objects"]) {
                if (Has(o, "Bone")) {
                    EXPECT_EQ(o["active"], false) << o["name"];
                }
                if (Has(o, "VictoryCelebration") && o["active"] == true) celebration = true;
            }
            EXPECT_EQ(dug["activeScene"]["buildIndex"], 2);
            EXPECT_TRUE(celebration);
        }
    }
}

}  // namespace
