// A whole game in a Russian-locale run of the built app: the network choice picks the mediation
// network, its sandbox serves a labelled test banner through the dig, puzzle, colouring and
// feeding, and the test interstitial the game asks for on the way home from a game. A bot drives the app
// through its standard input and reacts to what each dump shows. The ad request log of the run
// must then hold the children's-game rules.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/AdRequestLog.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using namespace testing_support;

// The app's state after every command sent so far.
json Look(GameSession& bot, const fs::path& dir) {
    json j = bot.Dump();
    if (j.is_object() && j.contains("objects")) return j;
    ADD_FAILURE() << "no dump from the app: " << Slurp(dir / "err.txt");
    return json::object();
}

int Scene(const json& dump) { return dump["activeScene"].value("buildIndex", -1); }

// The rules every line of a mediation run keeps: this network only, every request
// child-directed, no full-screen ad in the first moments of a cold start, and never two
// full-screen ads closer than the interval.
void ExpectChildrensGameRules(const std::vector<json>& lines, double coldStartSeconds, double interval) {
    double lastFullScreen = -1e9;
    for (const json& l : lines) {
        EXPECT_EQ(l["network"], "LEVELPLAY") << l.dump();
        if (l["event"] == "request") {
            EXPECT_EQ(l["childDirected"], true) << l.dump();
            EXPECT_EQ(l["underAgeOfConsent"], true) << l.dump();
            EXPECT_EQ(l["extras"]["is_child_directed"], "true") << l.dump();
        }
        const bool fullScreen = l["format"] != "banner";
        if (fullScreen && l["event"] == "show") {
            const double t = l["time"].get<double>();
            EXPECT_GT(t, coldStartSeconds) << "a full-screen ad at cold start: " << l.dump();
            EXPECT_GE(t - lastFullScreen, interval) << "two full-screen ads within the interval: " << l.dump();
        }
        if (fullScreen && l["event"] == "close") lastFullScreen = l["time"].get<double>();
    }
}

TEST(LevelPlayEndToEnd, ARussianRunPlaysAWholeGameWithTheMediationTestAdsOnly) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir tmp;
    const fs::path dir(tmp.path());
    const char* keep = std::getenv("DM_SHOTS");
    const fs::path shots = keep ? fs::path(keep) : dir;
    GameSession bot(dir / "user", dir / "err.txt", {"--locale", "ru_RU", "--seed", "7", "--size", "1280x720"});
    ASSERT_TRUE(bot.started());

    // Menu, then the dig with its test banner; the way home asks for the interstitial.
    bot.Send("wait 8");
    bot.Send("tap-object PlayButton");
    bot.Send("wait 4");
    json d = Look(bot, dir);
    ASSERT_EQ(Scene(d), 2);
    EXPECT_TRUE(AnyActiveIn(d, "TestBannerStrip")) << "no test banner in the dig";
    bot.Send("screenshot " + (shots / "levelplay_dig_banner.png").string());
    bot.Send("tap-object HomeButton");
    bot.Send("wait 4");
    d = Look(bot, dir);
    EXPECT_TRUE(AnyActiveIn(d, "LevelPlayTestAd")) << "no test interstitial on the way home";
    EXPECT_TRUE(d.value("audioPaused", false)) << "the game's sound plays under the ad";
    bot.Send("screenshot " + (shots / "levelplay_interstitial.png").string());
    // The menu behind the ad takes no touch.
    ASSERT_EQ(Scene(d), 1);
    bot.Send("tap-object PlayButton");
    bot.Send("wait 3");
    d = Look(bot, dir);
    EXPECT_EQ(Scene(d), 1) << "a tap went through the ad";
    bot.Send("tap-object CloseAdButton");
    bot.Send("wait 1");
    d = Look(bot, dir);
    EXPECT_FALSE(AnyActiveIn(d, "LevelPlayTestAd"));
    EXPECT_FALSE(d.value("audioPaused", true));
    // Back in the menu the rating prompt may ask first.
    if (AnyActiveIn(d, "RateClose")) bot.Send("tap-object RateClose");
    bot.Send("wait 1");

    // At once into a game and home again: inside the interval no second ad shows.
    bot.Send("tap-object PlayButton");
    bot.Send("wait 5");
    bot.Send("tap-object HomeButton");
    bot.Send("wait 4");
    d = Look(bot, dir);
    EXPECT_FALSE(AnyActiveIn(d, "LevelPlayTestAd"));
    ASSERT_EQ(Scene(d), 1);
    if (AnyActiveIn(d, "RateClose")) bot.Send("tap-object RateClose");
    bot.Send("wait 1");

    // A whole game under the banner. The dig: every bone scratched free.
    bot.Send("tap-object PlayButton");
    bot.Send("wait 4");
    d = Look(bot, dir);
    ASSERT_EQ(Scene(d), 2);
    const auto bones = ActiveWith(d, "Bone");
    ASSERT_FALSE(bones.empty());
    for (const auto& b : bones) bot.Send("scratch-object " + b + " 1");

    // The puzzle: every piece onto its slot.
    bot.Send("wait 11");
    d = Look(bot, dir);
    ASSERT_EQ(Scene(d), 3);
    EXPECT_TRUE(AnyActiveIn(d, "TestBannerStrip"));
    const auto pieces = ActiveWith(d, "PuzzlePiece");
    ASSERT_EQ(pieces.size(), bones.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bot.Send("drag-object Piece" + std::to_string(i) + " Slot" + std::to_string(i) + " 0.6");
        bot.Send("wait 0.3");
    }

    // The colouring: one colour on every area, then done.
    bot.Send("wait 12");
    d = Look(bot, dir);
    ASSERT_EQ(Scene(d), 4);
    bot.Send("tap-object Color2");
    for (int i = 0; AnyActiveIn(d, "Area" + std::to_string(i)); ++i) {
        bot.Send("tap-object Area" + std::to_string(i));
        bot.Send("wait 0.3");
    }
    bot.Send("tap-object ColorDoneButton");

    // The feeding: foods offered in turn until the dinosaur eats and the unlock card shows.
    bot.Send("wait 8");
    d = Look(bot, dir);
    ASSERT_EQ(Scene(d), 5);
    EXPECT_TRUE(AnyActiveIn(d, "TestBannerStrip"));
    std::vector<std::string> foods;
    for (const auto& o : d["objects"]) {
        const std::string name = o["name"];
        if (o["active"] == true && name.rfind("Food", 0) == 0 && name.find('_') != std::string::npos) foods.push_back(name);
    }
    bool unlocked = false;
    for (const auto& f : foods) {
        bot.Send("drag-object " + f + " Bowl 0.6");
        bot.Send("wait 3");
        if ((unlocked = AnyActiveIn(Look(bot, dir), "PlayAgainButton"))) break;
    }
    ASSERT_TRUE(unlocked) << "no food unlocked the dinosaur";
    bot.Send("wait 2");
    bot.Send("screenshot " + (shots / "levelplay_unlock.png").string());
    bot.Send("tap-object PlayAgainButton");
    bot.Send("wait 5");
    EXPECT_EQ(Scene(Look(bot, dir)), 2) << "the next game did not start";
    ASSERT_EQ(bot.Quit(), 0) << Slurp(dir / "err.txt");

    const std::string err = Slurp(dir / "err.txt");
    EXPECT_EQ(err.find("[error]"), std::string::npos) << err;
    EXPECT_NE(err.find("Max interstitial interval has not been reached. Show interstitial cancelled"), std::string::npos);

    ASSERT_TRUE(fs::exists(dir / "user/ads/requests.jsonl")) << "no ads/requests.jsonl";
    std::vector<json> lines;
    for (const AdLogLine& l : ReadAdLog(dir / "user/ads/requests.jsonl")) lines.push_back(l.raw);
    int shows = 0, bannerRequests = 0;
    for (const json& l : lines) {
        shows += l["format"] == "interstitial" && l["event"] == "show";
        bannerRequests += l["format"] == "banner" && l["event"] == "request";
    }
    EXPECT_EQ(shows, 1);
    EXPECT_GE(bannerRequests, 1);
    // The settings record's default interval between full-screen ads.
    ExpectChildrensGameRules(lines, 10.0, 30.0);
}

}  // namespace
