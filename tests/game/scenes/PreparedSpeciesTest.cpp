// The minigames' prepare steps make the art of the species being played and no other's, and a
// scene built for a species its prepare did not make still has all of its pictures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/dig/Bone.h"
#include "game/dig/DigGame.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/puzzle/PuzzlePiece.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/DigScene.h"
#include "game/scenes/PuzzleScene.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/MainGame.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

constexpr int kDig = 2, kPuzzle = 3, kEmpty = 9;

// The pictures only this species has: its bones, and for the puzzle its silhouette.
std::set<std::string> ArtOf(const SO_Dinosaur& species, bool withSilhouette) {
    std::set<std::string> art(species.BoneArt.begin(), species.BoneArt.end());
    if (withSilhouette && !species.Puzzle.silhouette.empty()) art.insert(species.Puzzle.silhouette);
    return art;
}

std::set<std::string> SvgKeys() {
    std::set<std::string> keys;
    for (const TextureCache::Entry& e : TextureCache::Entries())
        if (e.key.rfind("svg:", 0) == 0) keys.insert(e.key);
    return keys;
}

bool Rasterised(const std::string& art) {
    const std::string key = "svg:" + ResolveContentPath(art) + "@";
    for (const TextureCache::Entry& e : TextureCache::Entries())
        if (e.key.rfind(key, 0) == 0) return true;
    return false;
}

class PreparedSpeciesTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RegisterCharacterTemplates();
        RegisterDigScene();
        RegisterPuzzleScene();
        BuildSettings::Register({kEmpty, "Empty", nullptr, [](Scene) { GameObject::Create("Nothing"); }});
        all = SO_Dinosaur::LoadAll();
        ASSERT_GE(all.size(), 3u);
    }
    void TearDown() override {
        SpeciesChoice::Publish(nullptr);
        SceneTest::TearDown();
    }
    // As a load does: the scene's prepare on a worker while the main thread waits.
    static void PrepareOnWorker(int buildIndex) {
        const SceneDefinition* def = BuildSettings::Find(buildIndex);
        ASSERT_TRUE(def && def->prepare);
        std::thread worker(def->prepare);
        worker.join();
    }
    std::vector<const SO_Dinosaur*> all;
};

TEST_F(PreparedSpeciesTest, APrepareMakesOnlyTheChosenSpeciesArtAndEverySpeciesWhenNoneIsChosen) {
    struct Case { const char* scene; int buildIndex; bool silhouettes; };
    for (const Case c : {Case{"dig", kDig, false}, Case{"puzzle", kPuzzle, true}}) {
        SCOPED_TRACE(c.scene);
        const SO_Dinosaur* chosen = all[2];  // not the one a scene alone plays
        std::set<std::string> others;
        for (const SO_Dinosaur* d : all)
            if (d != chosen)
                for (const std::string& art : ArtOf(*d, c.silhouettes)) others.insert(art);
        for (const std::string& art : ArtOf(*chosen, c.silhouettes)) others.erase(art);
        ASSERT_FALSE(others.empty());

        SpeciesChoice::Publish(chosen);
        PrepareOnWorker(c.buildIndex);
        for (const std::string& art : ArtOf(*chosen, c.silhouettes)) EXPECT_TRUE(Rasterised(art)) << art;
        for (const std::string& art : others) EXPECT_FALSE(Rasterised(art)) << art << " was made for nobody";

        // A scene loaded by itself has no choice to go by: every species' art, as before.
        SpeciesChoice::Publish(nullptr);
        PrepareOnWorker(c.buildIndex);
        for (const std::string& art : others) EXPECT_TRUE(Rasterised(art)) << art;

        // What was prepared goes with the scene built from it, before the next case looks.
        Load(c.buildIndex, 0.5);
        Load(kEmpty, 0.5);
        TextureCache::Trim();
    }
}

// The controller says which species a trip plays before any of the trip's scenes is prepared.
TEST_F(PreparedSpeciesTest, TheControllerPublishesTheSpeciesItChoosesBeforeTheTrip) {
    BuildSettings::Register({1, "Intro", nullptr, [](Scene) { BuildPersistentRoot(); }});
    BuildSettings::Register({7, "Inspect", nullptr, [](Scene) { GameObject::Create("InspectStandIn"); }});
    Load(1, 0.5);
    world.ExpectError("no loaded scene has build index 0");
    MainGame* game = MainGame::Instance.get();
    ASSERT_NE(game, nullptr);
    game->StartGame();  // a random species
    ASSERT_NE(game->_dinoData, nullptr);
    EXPECT_EQ(SpeciesChoice::Current(), game->_dinoData);
    game->LoadInspect(all[2]);
    EXPECT_EQ(SpeciesChoice::Current(), all[2]);
    game->StartGame(all[1]);
    EXPECT_EQ(SpeciesChoice::Current(), all[1]);
}

// Played as the game plays it, a scene's build finds every picture of the species prepared: it
// rasterises none of them itself.
TEST_F(PreparedSpeciesTest, TheSceneBuiltForTheChosenSpeciesFindsItsArtPrepared) {
    BuildSettings::Register({1, "Intro", nullptr, [](Scene) { BuildPersistentRoot(); }});
    Load(1, 0.5);
    world.ExpectError("no loaded scene has build index 0");
    ASSERT_NE(MainGame::Instance.get(), nullptr);
    const SO_Dinosaur* chosen = all[2];
    MainGame::Instance->_dinoData = chosen;
    SpeciesChoice::Publish(chosen);
    struct Case { const char* scene; int buildIndex; bool silhouettes; };
    for (const Case c : {Case{"dig", kDig, false}, Case{"puzzle", kPuzzle, true}}) {
        SCOPED_TRACE(c.scene);
        SceneDefinition def = *BuildSettings::Find(c.buildIndex);
        std::set<std::string> beforeBuild;
        def.build = [&beforeBuild, build = def.build](Scene scene) {
            beforeBuild = SvgKeys();
            build(scene);
        };
        BuildSettings::Register(def);
        Load(c.buildIndex, 2.0);
        for (const std::string& art : ArtOf(*chosen, c.silhouettes)) {
            const std::string prefix = "svg:" + ResolveContentPath(art) + "@";
            for (const std::string& key : SvgKeys()) {
                if (key.rfind(prefix, 0) == 0) {
                    EXPECT_TRUE(beforeBuild.count(key)) << key << " was made by the build";
                }
            }
            EXPECT_TRUE(Rasterised(art)) << art;
        }
    }
}

// Prepared for one species, the scenes play another (the one a scene alone plays): what was not
// prepared is made when the scene builds, and the game plays through.
TEST_F(PreparedSpeciesTest, AScenePreparedForAnotherSpeciesStillHasAllItsArtAndPlays) {
    SpeciesChoice::Publish(all[2]);

    Load(kDig, 1.6);
    DigGame* dig = GameObject::FindObjectOfType<DigGame>();
    ASSERT_NE(dig, nullptr);
    std::vector<Bone*> bones = dig->gameObject()->GetComponentsInChildren<Bone>();
    ASSERT_EQ(bones.size(), all.front()->BoneArt.size());
    for (Bone* b : bones) {
        ASSERT_TRUE(b->_boneRenderer && b->_boneRenderer->sprite()) << b->gameObject()->name();
        EXPECT_FALSE(b->_boneRenderer->sprite()->texture()->isPlaceholder()) << b->gameObject()->name();
        Rect r;
        ASSERT_TRUE(Automation::ObjectScreenRect(b->gameObject(), r));
        automation->Scratch(r, 1.0);
        EXPECT_TRUE(b->done) << b->gameObject()->name() << " stayed buried";
    }

    Load(kPuzzle, 6.5);
    PuzzleGame* puzzle = PuzzleGame::Instance.get();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_EQ(puzzle->DinoData, all.front());
    const std::size_t n = puzzle->DinoData->BoneArt.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string piece = "Piece" + std::to_string(i), slot = "Slot" + std::to_string(i);
        GameObject* p = GameObject::Find(piece);
        GameObject* s = GameObject::Find(slot);
        ASSERT_TRUE(p && s) << piece;
        ASSERT_NE(p->GetComponent<PuzzlePiece>(), nullptr) << piece;
        for (SpriteRenderer* r : {p->GetComponent<PuzzlePiece>()->BoneRenderer.get(), s->GetComponent<SpriteRenderer>()}) {
            ASSERT_TRUE(r && r->sprite()) << piece;
            EXPECT_FALSE(r->sprite()->texture()->isPlaceholder()) << piece << " or its slot has no picture";
        }
        ASSERT_TRUE(Run("drag-object " + piece + " " + slot + " 0.5"));
        world.Seconds(0.3);
    }
    EXPECT_EQ(puzzle->piecesDone, static_cast<int>(n));
}

}  // namespace
