// The game's panels: each listed border leaves only flat rows and columns between its corners,
// so drawing the panel sliced shows what the whole picture shows.
#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/scenes/SceneKit.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(PanelArt, EveryPanelIsFlatBetweenItsBordersAndItsSlicedRasterIsSmall) {
    testing_support::TestWorld world;
    for (const char* file : {"art/parental/panel.svg", "art/parental/panel_wide.svg", "art/rate/panel.svg",
                             "art/shell/settings_panel.svg"}) {
        SCOPED_TRACE(file);
        const SpriteBorder* b = SceneKit::PanelBorder(file);
        ASSERT_NE(b, nullptr);
        auto whole = TextureCache::Svg(file, 1);
        ASSERT_FALSE(whole->isPlaceholder());
        const int w = whole->width(), h = whole->height();
        const int x0 = int(b->left), x1 = w - int(b->right), y0 = int(b->top), y1 = h - int(b->bottom);
        ASSERT_LT(x0, x1);
        ASSERT_LT(y0, y1);
        int notFlat = 0;
        for (int y = 0; y < h; ++y)   // every row is one colour between the left and right borders
            for (int x = x0; x < x1; ++x) notFlat += whole->GetPixel(x, y) != whole->GetPixel(x0, y);
        for (int x = 0; x < w; ++x)   // every column between the top and bottom borders
            for (int y = y0; y < y1; ++y) notFlat += whole->GetPixel(x, y) != whole->GetPixel(x, y0);
        EXPECT_EQ(notFlat, 0);

        auto sliced = SceneKit::SceneArt(file);
        ASSERT_TRUE(sliced->hasBorder());
        const auto tex = sliced->texture();
        EXPECT_LT(std::int64_t(tex->width()) * tex->height() * 4, std::int64_t(w) * h) << "a quarter of the whole at most";
        EXPECT_EQ(sliced->size().x, Sprite::FromSvgFile(file)->size().x) << "the panel's own size is kept";
    }
}
