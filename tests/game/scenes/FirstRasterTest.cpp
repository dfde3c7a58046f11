// Art whose drawn size its scene knows is rasterised once, at that size: no raster is made in a
// prepare step only to be replaced by a larger one, and no backdrop is kept larger than its box.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scratch/ScratchCard.h"
#include "engine/ui/Image.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/DigScene.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

class FirstRasterTest : public testing_support::SceneTest {
protected:
    // The widths of the rasters of `file` the cache holds (every one made since the last trim).
    static std::vector<int> Rasters(const std::string& file) {
        std::vector<int> widths;
        for (const auto& e : TextureCache::Entries())
            if (e.key.find(file) != std::string::npos) widths.push_back(e.width);
        return widths;
    }
    static std::shared_ptr<Texture> Drawn(const char* object) {
        GameObject* g = GameObject::Find(object);
        if (!g) return nullptr;
        if (auto* r = g->GetComponent<SpriteRenderer>()) return r->sprite()->texture();
        if (auto* i = g->GetComponent<Image>()) return i->sprite()->texture();
        return nullptr;
    }
};

// At the reference screen (1920x1080) the canvas shows one unit a pixel: the menu's 1920x1080
// backdrop covers it at its own size, and the breathing play button is made at its largest.
TEST_F(FirstRasterTest, TheMenusPicturesAreMadeOnceAtTheSizeTheirBoxesShowThem) {
    RegisterShellScenes();
    TextureCache::Trim();
    Load(1, 1.0);
    EXPECT_EQ(Rasters("shell/menu_bg.svg"), std::vector<int>{1920});
    auto bg = Drawn("Background");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->width(), 1920);
    EXPECT_EQ(bg->height(), 1080);

    const std::vector<int> play = Rasters("shell/btn_play.svg");
    ASSERT_EQ(play.size(), 1u);
    EXPECT_GE(play[0], int(400 * 1.07f));   // its box, breathed in
    EXPECT_EQ(Drawn("PlayButton")->width(), play[0]);
}

// The scenery is enlarged or stretched over the view: each file has one raster, the one drawn.
TEST_F(FirstRasterTest, TheDigsSceneryIsMadeOnceEach) {
    RegisterCharacterTemplates();
    RegisterDigScene();
    TextureCache::Trim();
    Load(2, 0.5);
    const std::pair<const char*, const char*> scenery[] = {
        {"Sky", "dig/sky.svg"}, {"Bed", "dig/earth_bed.svg"}, {"Grass", "dig/grass_edge.svg"}, {"Base", "dig/base.svg"}};
    for (const auto& [object, file] : scenery) {
        const std::vector<int> made = Rasters(file);
        ASSERT_EQ(made.size(), 1u) << file;
        auto drawn = Drawn(object);
        ASSERT_NE(drawn, nullptr) << object;
        EXPECT_EQ(drawn->width(), made[0]) << object;
    }
    // Enlarged 1.2 times past the screen's default raster.
    float dw = 0, dh = 0;
    ASSERT_TRUE(TextureCache::SvgSize("art/dig/earth_bed.svg", dw, dh));
    EXPECT_GT(float(Rasters("dig/earth_bed.svg")[0]), dw * Sprite::RasterScaleFor(108) * 1.1f);
}

// Scratchable earth has one texel per screen pixel up to the 1080p density, and keeps that
// density on larger screens (enlarged there, as before).
TEST_F(FirstRasterTest, TheDigsEarthIsMadeAtTheScreensDensityUpTo1080p) {
    RegisterCharacterTemplates();
    RegisterDigScene();
    struct Case { int w, h; float texelsPerUnit; };
    for (const Case c : {Case{1280, 720, 72}, Case{1920, 1080, 108}, Case{2560, 1440, 108}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(platform.Open({.width = c.w, .height = c.h}));
        Load(2, 0.5);
        int cards = 0;
        for (const char* layer : {"Field/EarthTop", "Field/EarthMiddle", "DigGame/Bone_1/Patch"}) {
            GameObject* g = GameObject::Find(layer);
            ASSERT_NE(g, nullptr) << layer;
            auto* card = g->GetComponent<ScratchCard>();
            ASSERT_NE(card, nullptr) << layer;
            EXPECT_NEAR(float(card->mask().width()), card->size.x * c.texelsPerUnit, 1.0f) << layer;
            EXPECT_NEAR(float(card->mask().height()), card->size.y * c.texelsPerUnit, 1.0f) << layer;
            ++cards;
        }
        EXPECT_EQ(cards, 3);
    }
}

}  // namespace
