// A bot plays whole games from a fresh user folder the way a child does — scratches every bone
// out, drags each onto its place, paints the areas, offers foods until one is eaten, plays
// again — until every species is in the collection. It reads only what is on screen, so a
// species whose content breaks any scene of the chain stops it there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "engine/core/Random.h"
#include "game/shell/MainGame.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/game/GameInProcess.h"

namespace {

using nlohmann::json;
using testing_support::ActiveWith;
using testing_support::AnyActiveIn;

enum Level { kDig = 2, kPuzzle = 3, kColour = 4, kFeed = 5, kMuseum = 6 };

class Bot {
public:
    explicit Bot(const std::string& userDir) : game_(userDir) {}
    // Runs script lines and returns what is on screen afterwards.
    json Do(const std::string& lines) { return testing_support::LastDump(game_.Run(lines + "\ndump -")); }

private:
    testing_support::GameInProcess game_;
};

int LevelOf(const json& dump) { return dump["activeScene"]["buildIndex"].get<int>(); }

// One painted part per colour area, as a finger finds them: "ColorAreas/Area<k>_Part<k+1>/<part>".
std::vector<std::string> OnePartPerArea(const json& dump) {
    std::map<std::string, std::string> byArea;
    for (const json& o : dump["objects"]) {
        const std::string path = o["path"];
        const std::size_t at = path.find("ColorAreas/");
        if (at == std::string::npos) continue;
        const std::string rest = path.substr(at + 11);
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos) continue;
        byArea.emplace(rest.substr(0, slash), rest.substr(slash + 1));
    }
    std::vector<std::string> parts;
    for (auto& [area, part] : byArea) parts.push_back(part);
    return parts;
}

// One whole game from the dig to the unlock card; says at which step it stopped, if it did.
std::string PlayOneGame(Bot& bot, const std::string& shots, const std::string& name) {
    json d = bot.Do("wait 0.5");
    if (LevelOf(d) != kDig) return "the game did not start in the dig";
    std::string lines;
    for (const std::string& bone : ActiveWith(d, "Bone")) lines += "scratch-object " + bone + " 1\n";
    d = bot.Do(lines + "wait 11");
    if (LevelOf(d) != kPuzzle) return "the dig did not lead to the puzzle";

    const std::size_t pieces = ActiveWith(d, "PuzzlePiece").size();
    if (pieces == 0) return "no puzzle pieces";
    if (!shots.empty()) bot.Do("screenshot " + shots + "/puzzle_" + name + ".png");
    lines.clear();
    for (std::size_t i = 0; i < pieces; ++i)
        lines += "drag-object Piece" + std::to_string(i) + " Slot" + std::to_string(i) + " 0.6\nwait 0.3\n";
    d = bot.Do(lines + "wait 10");
    if (LevelOf(d) != kColour) return "the puzzle did not lead to the colouring";

    const std::vector<std::string> parts = OnePartPerArea(d);
    if (parts.size() < 5) return "fewer than five colour areas";
    lines.clear();
    for (std::size_t k = 0; k < parts.size(); ++k)
        lines += "tap-object Color" + std::to_string(k % 8 + 1) + "\nwait 0.3\ntap-object " + parts[k] + "\nwait 0.5\n";
    d = bot.Do(lines + "wait 1");
    if (!AnyActiveIn(d, "ColorDoneButton")) return "the finish button did not come after painting every area";
    d = bot.Do("tap-object ColorDoneButton\nwait 10");
    if (LevelOf(d) != kFeed) return "the colouring did not lead to the feeding";

    // Foods are offered kind by kind, the way a child tries them, until one is eaten.
    for (const char* kind : {"_Meat", "_Fish", "_Plants"}) {
        std::string food;
        for (const json& o : d["objects"]) {
            const std::string n = o["name"];
            if (o["active"] == true && n.rfind("Food", 0) == 0 && n.size() > 6 && n.ends_with(kind)) {
                food = n;
                break;
            }
        }
        if (food.empty()) return std::string("no food of kind ") + kind;
        d = bot.Do("drag-object " + food + " Bowl 0.5\nwait 4.5");
        // A meal takes longer than a refusal: the card comes after the eating and the cheer.
        for (int more = 0; more < 3 && !AnyActiveIn(d, "PlayAgainButton"); ++more) d = bot.Do("wait 1");
        if (AnyActiveIn(d, "PlayAgainButton")) {
            if (!shots.empty()) bot.Do("screenshot " + shots + "/collection_" + name + ".png");
            return "";
        }
    }
    return "no food was eaten";
}

TEST(CollectionEndToEndTest, WholeGamesFromAFreshFolderCollectEverySpeciesWithinTwentyGames) {
    testing_support::TempDir user;
    const char* keep = std::getenv("DM_SHOTS");
    const std::string shots = keep ? keep : "";
    Bot bot(user.path());
    // Species are drawn at random and other draws (idle animations) share the generator, so the
    // bot starts from a state of its own rather than from whatever the scenes' timing leaves.
    engine::Random::InitState(1);
    const auto species = SO_Dinosaur::LoadAll();
    ASSERT_GE(species.size(), 6u);

    json d = bot.Do("wait 6\ntap-object PlayButton\nwait 3.5");
    std::set<int> collected;
    std::vector<std::string> played;
    int games = 0;
    while (collected.size() < species.size() && games < 20) {
        ++games;
        MainGame* main = MainGame::Instance.get();
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->_dinoData, nullptr);
        const SO_Dinosaur* dino = main->_dinoData;
        played.push_back(dino->Name);
        const std::string stop = PlayOneGame(bot, shots, dino->Name);
        ASSERT_EQ(stop, "") << "game " << games << " (" << dino->Name << ")";
        ASSERT_TRUE(main->playerData->HasHabitat(dino->ID)) << dino->Name << " was fed but is not in the collection";
        collected.insert(dino->ID);
        // The last card leads on to the museum instead of another game.
        if (collected.size() < species.size()) bot.Do("tap-object PlayAgainButton\nwait 3.5");
    }
    std::string order;
    for (const std::string& n : played) order += n + " ";
    EXPECT_EQ(collected.size(), species.size()) << "after " << games << " games: " << order;
    ::testing::Test::RecordProperty("games", games);
    ::testing::Test::RecordProperty("order", order);

    // The collection is what is stored, habitat by habitat, not only what the game holds.
    d = bot.Do("wait 0.5");
    const auto stored = PlayerData::FromJson(d["prefs"][PlayerData::kKey].get<std::string>());
    ASSERT_TRUE(stored);
    for (const SO_Dinosaur* s : species) {
        bool has = false;
        for (const DinoHabitat& h : *stored) has = has || (h.id == s->ID && !h.dinos.empty());
        EXPECT_TRUE(has) << s->Name << " is not in the stored collection";
    }

    // The card's museum button; then the carousel is walked habitat by habitat with swipes,
    // and every species' place must be open, none closed.
    ASSERT_TRUE(AnyActiveIn(d, "MuseumButton"));
    d = bot.Do("tap-object MuseumButton\nwait 5");
    for (int more = 0; more < 5 && LevelOf(d) != kMuseum; ++more) d = bot.Do("wait 1");
    ASSERT_EQ(LevelOf(d), kMuseum) << "the unlock card's museum button did not open the museum";
    std::set<std::string> seen;
    for (std::size_t step = 0; step < species.size(); ++step) {
        for (const SO_Dinosaur* s : species) {
            const std::string id = std::to_string(s->ID);
            if (AnyActiveIn(d, "Bioma" + id)) seen.insert("Bioma" + id);
            EXPECT_FALSE(AnyActiveIn(d, "BiomaClosed" + id)) << s->Name << " is collected but its habitat is closed";
        }
        if (!shots.empty()) bot.Do("screenshot " + shots + "/museum_" + std::to_string(step) + ".png");
        d = bot.Do("drag 1000 360 280 360 0.1\nwait 1.5");
    }
    for (const SO_Dinosaur* s : species)
        EXPECT_TRUE(seen.count("Bioma" + std::to_string(s->ID))) << s->Name << "'s habitat never showed in the museum";
}

}  // namespace
