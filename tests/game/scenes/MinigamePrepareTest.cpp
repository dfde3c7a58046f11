// The colouring's and the feeding's prepare steps make on their worker what the scenes' first
// frames would otherwise make: the puppet of the species about to be coloured, the unlock card's
// art. A scene loaded by itself, with nothing expected, still builds whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Core.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/color/ColorGame.h"
#include "game/eat/EatGame.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/ColorScene.h"
#include "game/scenes/EatScene.h"
#include "game/shell/MainGame.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

constexpr int kColor = static_cast<int>(MainGame::Levels::ColorGame);
constexpr int kEat = static_cast<int>(MainGame::Levels::EatGame);

class MinigamePrepareTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        DinoTemplates::RegisterAll();
        RegisterCharacterTemplates();
        RegisterColorScene();
        RegisterEatScene();
        SpeciesChoice::Publish(nullptr);
    }
    void TearDown() override {
        SpeciesChoice::Publish(nullptr);
        SceneTest::TearDown();
    }
    // The width of the widest raster of `file` (e.g. "puppets/bowl.svg") in the cache; 0 for none.
    static int Widest(const std::string& file) {
        int widest = 0;
        for (const auto& e : TextureCache::Entries())
            if (e.key.find(file) != std::string::npos) widest = std::max(widest, e.width);
        return widest;
    }
    static bool Cached(const std::string& file) { return Widest(file) > 0; }
    // Runs a scene's prepare as its load's worker would, with nothing else holding art.
    static void Prepare(int buildIndex) {
        TextureCache::Trim();
        const SceneDefinition* def = BuildSettings::Find(buildIndex);
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(def->prepare);
        def->prepare();
    }
};

TEST_F(MinigamePrepareTest, TheExpectedSpeciesPuppetIsMadeBeforeTheColouringIsBuilt) {
    const auto all = SO_Dinosaur::LoadAll();
    ASSERT_GE(all.size(), 2u);
    const SO_Dinosaur* species = all[1];  // not the one the scene colours alone
    SpeciesChoice::Publish(species);
    Prepare(kColor);
    EXPECT_TRUE(Cached("puppets/bowl.svg"));
    EXPECT_TRUE(Cached("puppets/ground_shadow.svg"));

    // The prepared pictures reach the scene; the puppet built from them is whole.
    Load(kColor, 0.02);
    ColorGame* game = ColorGame::Instance.get();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->_dinosaur.get(), nullptr);
    EXPECT_GT(game->_dinosaur->_ColorAreas->childCount(), 0);
}

TEST_F(MinigamePrepareTest, WithNoSpeciesExpectedTheColouringPreparesNoPuppetAndStillBuildsOne) {
    Prepare(kColor);
    EXPECT_FALSE(Cached("puppets/bowl.svg"));
    Load(kColor, 0.02);
    ColorGame* game = ColorGame::Instance.get();
    ASSERT_NE(game, nullptr);
    Dinosaur* dino = game->_dinosaur.get();
    ASSERT_NE(dino, nullptr);
    EXPECT_GT(dino->_ColorAreas->childCount(), 0);
    ASSERT_NE(dino->_Outline.get(), nullptr);
    EXPECT_TRUE(dino->_Outline->gameObject()->activeSelf());
}

// The card's art, and the meadow's strips at the size they are drawn (wider than their art is
// first made): the scene's strips start from those rasters instead of making them as they show.
TEST_F(MinigamePrepareTest, TheFeedingsCardAndStripsAreMadeBeforeItIsBuilt) {
    Prepare(kEat);
    for (const char* file : {"art/unlock/button_replay.svg", "art/unlock/button_museum.svg", "art/unlock/card_panel_tl.svg",
                             "art/unlock/card_panel_br.svg"})
        EXPECT_TRUE(Cached(file)) << file;
    const std::pair<const char*, const char*> strips[] = {
        {"Ground", "art/eat/ground.svg"}, {"Fence", "art/eat/fence.svg"}, {"Base", "art/eat/base.svg"}};
    const float plainScale = Sprite::RasterScaleFor(108);
    for (const auto& [name, file] : strips)
        EXPECT_GT(Widest(file), TextureCache::Svg(file, plainScale)->width()) << file;

    Load(kEat, 0.02);
    ASSERT_NE(EatGame::Instance.get(), nullptr);
    EXPECT_NE(EatGame::Instance->CanvasUnlock.get(), nullptr);
    for (const auto& [name, file] : strips) {
        GameObject* g = GameObject::Find(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(g->GetComponent<SpriteRenderer>()->sprite()->texture()->width(), Widest(file)) << name;
    }
}

}  // namespace
