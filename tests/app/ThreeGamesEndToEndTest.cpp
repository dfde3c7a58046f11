// Three whole games on the built app in its automation mode, with the ad network sandbox: a bot
// looks at each frame's objects and plays what it sees (the dig, the puzzle, the colouring, the
// feeding, the unlock card), closes the test adverts when their close button appears, and goes
// home between games, where the game asks for an interstitial. Afterwards the sandbox's request
// log is held to the children's-game rules.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ads/manager/AdsManager.h"
#include "engine/storage/Preferences.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/game/AdInvariants.h"

namespace {
using nlohmann::json;
using namespace testing_support;

struct Seen {
    std::set<std::string> active;
    std::vector<std::string> bones, pieces, areas, foods;
    std::vector<std::vector<double>> partPoints;
    bool has(const std::string& name) const { return active.count(name) > 0; }
};

Seen Look(const json& dump) {
    Seen s;
    static const std::regex piece("Piece[0-9]+"), area("Area[0-9]+"), food("Food[0-9]+_.*"), part(".+_Part[0-9]+");
    for (const auto& o : dump.value("objects", json::array())) {
        if (!o.value("active", false)) continue;
        const std::string name = o.value("name", "");
        s.active.insert(name);
        for (const auto& c : o.value("components", json::array()))
            if (c == "Bone") s.bones.push_back(name);
        if (std::regex_match(name, piece)) s.pieces.push_back(name);
        if (std::regex_match(name, area)) s.areas.push_back(name);
        if (std::regex_match(name, part) && o.contains("rect") && o["screen"].is_array())
            s.partPoints.push_back(o["screen"].get<std::vector<double>>());
        if (std::regex_match(name, food)) s.foods.push_back(name);
    }
    return s;
}

TEST(ThreeGamesEndToEnd, ABotPlaysThreeGamesWithTheSandboxAndEveryAdRuleHolds) {
    if (!GameIsBuilt()) GTEST_SKIP() << "dino-museum is not built next to the tests";
    TempDir dir;
    const char* keep = std::getenv("DM_SHOTS");
    const std::string shots = keep ? keep : dir.path();
    {
        // A returning player past the ad-free start, so that the game's ad points are served.
        TestWorld world;
        engine::Preferences::Open(dir / "prefs.bin");
        engine::Preferences::SetInt(Quorvel::AdsManager::PLAYED_TIME_PPKEY, 100000);
        ASSERT_TRUE(engine::Preferences::Save());
        engine::Preferences::Close();
    }
    GameSession app(dir.path(), dir / "stderr.txt", {"--seed", "11", "--size", "1280x720"});
    ASSERT_TRUE(app.started());

    int games = 0, adsClosed = 0, steps = 0;
    bool bannerShot = false, adShot = false, audioHeldUnderAd = true;
    std::set<std::string> dragged;
    bool onCard = false, wentHome = false;
    app.Send("wait 6");
    while (games < 3 && steps++ < 600) {
        const json dump = app.Dump();
        ASSERT_TRUE(dump.is_object()) << Slurp(dir / "stderr.txt");
        const Seen s = Look(dump);
        if (s.pieces.empty()) dragged.clear();
        if (std::getenv("DM_BOT_TRACE")) {
            std::string names;
            for (const auto& n : s.active) names += n + " ";
            std::fprintf(stderr, "look %d games %d: %s\n", steps, games, names.substr(0, 600).c_str());
        }
        if (s.has("TestBannerAd") && !bannerShot) {
            app.Send("screenshot " + shots + "/e2e_test_banner.png");
            bannerShot = true;
        }
        if (s.has("TestFullScreenAd")) {
            audioHeldUnderAd &= dump.value("audioPaused", false);
            if (!s.has("AdCloseButton")) {
                app.Send("wait 1");
                continue;
            }
            if (!adShot) app.Send("screenshot " + shots + "/e2e_test_interstitial.png");
            adShot = true;
            app.Send("tap-object AdCloseButton");
            app.Send("wait 1");
            ++adsClosed;
            continue;
        }
        if (s.has("PlayAgainButton") && s.has("MuseumButton")) {
            // The unlock card: one game done; its replay button starts the next.
            if (!onCard) ++games;
            onCard = true;
            if (games >= 3) break;
            app.Send("wait 2");
            app.Send("tap-object PlayAgainButton");
            app.Send("wait 3");
            continue;
        }
        onCard = false;
        if (s.has("RatePanel") && s.has("RateClose")) {
            app.Send("tap-object RateClose");  // the rating prompt of a returning player
            app.Send("wait 1");
            continue;
        }
        if (!wentHome && s.has("HomeButton") && !s.bones.empty()) {
            // Before the first game: into the dig and straight home, where the game asks for
            // an interstitial; the three games then start from the menu.
            // Home once the sandbox has an interstitial ready (it answers in real time, the
            // headless game runs faster).
            wentHome = true;
            app.Send("wait 5");
            for (int i = 0; i < 200 && testing_support::CountAdLog(testing_support::ReadAdLog(dir / "ads/requests.jsonl"), "loaded", "interstitial") == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                app.Send("wait 0.1");
                app.Dump();
            }
            app.Send("tap-object HomeButton");
            app.Send("wait 2");
            continue;
        }
        if (!s.bones.empty()) {
            for (const auto& b : s.bones) app.Send("scratch-object " + b + " 1");
            app.Send("wait 3");
        } else if (!s.pieces.empty()) {
            // One piece a look: a piece in its place may leave the scene.
            std::string next = s.pieces.front();
            for (const auto& p : s.pieces)
                if (!dragged.count(p)) {
                    next = p;
                    break;
                }
            dragged.insert(next);
            app.Send("drag-object " + next + " Slot" + next.substr(5) + " 0.6");
            app.Send("wait 0.5");
        } else if (s.has("ColorDoneButton")) {
            app.Send("tap-object ColorDoneButton");
            app.Send("wait 3");
        } else if (!s.areas.empty() && s.has("Color0")) {
            // Each area is drawn by its parts ("sail_Part2" belongs to Area1): one colour a part.
            int colour = 0;
            for (const auto& at : s.partPoints) {
                app.Send("tap-object Color" + std::to_string(1 + colour++ % 8));
                app.Send("wait 0.2");
                app.Send("tap " + std::to_string(at[0]) + " " + std::to_string(at[1]));
                app.Send("wait 0.3");
            }
            app.Send("wait 1");
        } else if (!s.foods.empty() && s.has("Bowl")) {
            app.Send("drag-object " + s.foods.front() + " Bowl 0.6");
            app.Send("wait 2");
        } else if (s.has("PlayButton")) {
            app.Send("tap-object PlayButton");
            app.Send("wait 4");
        } else {
            app.Send("wait 1");
        }
    }
    app.Send("wait 2");
    ASSERT_EQ(app.Quit(), 0) << Slurp(dir / "stderr.txt");
    EXPECT_EQ(games, 3) << "the bot did not finish three games in " << steps << " looks";

    const std::string err = Slurp(dir / "stderr.txt");
    EXPECT_EQ(Occurrences(err, "[error]"), 0) << err;
    const auto log = testing_support::ReadAdLog(dir / "ads/requests.jsonl");
    ASSERT_FALSE(log.empty()) << "no request log";
    // Every interstitial the game asked for and the adapter let through is in the log, and
    // each one shown was closed by the bot.
    const int shown = testing_support::CountAdLog(log, "show", "interstitial");
    EXPECT_EQ(shown, Occurrences(err, "Interstitial is loaded -> Showing interstitial..."));
    EXPECT_GE(shown, 1) << "no interstitial in three games";
    EXPECT_EQ(testing_support::CountAdLog(log, "close", "interstitial"), shown);
    EXPECT_EQ(adsClosed, shown);
    EXPECT_TRUE(audioHeldUnderAd) << "the game's sound played under an advert";
    EXPECT_GE(testing_support::CountAdLog(log, "show", "banner"), 1);
    testing_support::AdRules rules;
    for (const std::string& broken : testing_support::CheckAdRules(log, rules)) ADD_FAILURE() << broken;
    EXPECT_TRUE(bannerShot);
    EXPECT_TRUE(adShot);
}

// The checker itself: each rule catches the log that breaks it.
TEST(AdRules, EachRuleCatchesALogThatBreaksIt) {
    auto line = [](double t, const char* event, const char* format, bool child = true, const char* npa = "1") {
        testing_support::AdLogLine l;
        l.time = t;
        l.event = event;
        l.format = format;
        l.raw = {{"time", t}, {"event", event}, {"format", format}};
        if (std::string(event) == "request") l.raw["childDirected"] = child;
        l.extras = npa ? json{{"npa", npa}} : json::object();
        return l;
    };
    using Log = std::vector<testing_support::AdLogLine>;
    const testing_support::AdRules rules;
    struct Case { const char* why; Log log; int broken; };
    for (const Case& c : std::vector<Case>{
             {"a clean run", {line(1, "request", "banner"), line(40, "show", "interstitial"), line(45, "close", "interstitial"),
                              line(80, "show", "interstitial")}, 0},
             {"not child-directed", {line(1, "request", "interstitial", false)}, 1},
             {"no npa", {line(1, "request", "interstitial", true, nullptr)}, 1},
             {"cold start", {line(2, "show", "interstitial")}, 1},
             {"two within the interval", {line(40, "show", "rewarded"), line(45, "close", "rewarded"), line(60, "show", "interstitial")}, 1},
             {"app-open while off", {line(1, "request", "app_open")}, 1},
         })
        EXPECT_EQ(static_cast<int>(testing_support::CheckAdRules(c.log, rules).size()), c.broken) << c.why;
}

}  // namespace
