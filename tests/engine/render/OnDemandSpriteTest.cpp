// Sprites made on demand: their shape comes from the file alone, and the raster they make later
// is the one an eagerly made sprite of the same file holds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

bool CacheHolds(const std::string& file) {
    for (const auto& e : TextureCache::Entries())
        if (e.key.find(file) != std::string::npos) return true;
    return false;
}

// Frames with time between them (the background rasteriser's) until the sprite's raster is up
// or `frames` have gone.
void FramesUntilReady(testing_support::TestWorld& world, const Sprite& sprite, int frames = 400) {
    for (int i = 0; i < frames && !sprite.rasterReady(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.Frame();
    }
}

void ExpectSameBorder(const SpriteBorder& a, const SpriteBorder& b) {
    EXPECT_FLOAT_EQ(a.left, b.left);
    EXPECT_FLOAT_EQ(a.bottom, b.bottom);
    EXPECT_FLOAT_EQ(a.right, b.right);
    EXPECT_FLOAT_EQ(a.top, b.top);
}

}  // namespace

TEST(OnDemandSprite, HasItsShapeBeforeItsPixelsAndMakesTheEagerSpritesRaster) {
    testing_support::TestWorld world;
    const SpriteBorder panelBorder{144, 144, 144, 144};
    struct Case {
        const char* file;
        const SpriteBorder* sliced;
        float screenPpu;   // the rounding of the borders to texels differs with the screen
    };
    for (const Case& c : {Case{"art/rate/stars.svg", nullptr, 108}, Case{"art/shell/settings_panel.svg", &panelBorder, 108},
                          Case{"art/shell/settings_panel.svg", &panelBorder, 72.5f}}) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.screenPpu));
        TextureCache::Clear();
        Sprite::SetScreenPixelsPerUnit(c.screenPpu);
        auto later = Sprite::FromSvgFileOnDemand(c.file, c.sliced, 100, {0.5f, 0.2f});
        EXPECT_FALSE(later->rasterReady());
        EXPECT_TRUE(later->texture()->isPlaceholder());
        later->RequestScreenScale(400);   // a draw asks for nothing before the first raster
        EXPECT_FALSE(later->rasterReady());
        EXPECT_FALSE(CacheHolds(c.file)) << "no pixels before they are asked for";

        auto eager = c.sliced ? Sprite::FromSvgFileSliced(c.file, *c.sliced, 100, {0.5f, 0.2f})
                              : Sprite::FromSvgFile(c.file, 100, {0.5f, 0.2f});
        EXPECT_FLOAT_EQ(later->size().x, eager->size().x);
        EXPECT_FLOAT_EQ(later->size().y, eager->size().y);
        EXPECT_FLOAT_EQ(later->localMin().y, eager->localMin().y);
        EXPECT_EQ(later->hasBorder(), c.sliced != nullptr);
        ExpectSameBorder(later->border(), eager->border());

        later->MakeRaster();   // deterministic: at once
        ASSERT_TRUE(later->rasterReady());
        EXPECT_EQ(later->texture(), eager->texture()) << "the same cached raster";
        ExpectSameBorder(later->border(), eager->border());
        float a[4], b[4];
        later->innerUv(a[0], a[1], a[2], a[3]);
        eager->innerUv(b[0], b[1], b[2], b[3]);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], b[i]);
    }
}

TEST(OnDemandSprite, OffTheDeterministicPathTheRasterArrivesOnALaterFrame) {
    testing_support::TestWorld world;
    TextureCache::Clear();
    SceneManager::SetDeterministicLoads(false);
    auto later = Sprite::FromSvgFileOnDemand("art/rate/stars.svg");
    later->MakeRaster();
    later->MakeRaster();   // asked twice, made once
    EXPECT_FALSE(later->rasterReady()) << "handed back on the main thread, in a frame";
    FramesUntilReady(world, *later);
    SceneManager::SetDeterministicLoads(true);
    ASSERT_TRUE(later->rasterReady());
    EXPECT_FALSE(later->texture()->isPlaceholder());
    EXPECT_EQ(later->texture(), TextureCache::Svg("art/rate/stars.svg", Sprite::RasterScaleFor(100)));
}

TEST(OnDemandSprite, AnUnreadableFileIsReadyAtOnceWithThePlaceholder) {
    testing_support::TestWorld world;
    world.ExpectError("nope.svg");
    auto missing = Sprite::FromSvgFileOnDemand("art/nope.svg");
    EXPECT_TRUE(missing->rasterReady()) << "nothing waits for a picture that cannot come";
    EXPECT_TRUE(missing->texture()->isPlaceholder());
}

// A picture far from view lets go of its raster and makes it again when it comes back; one
// let go of while its raster is on its way does not take it when it comes. Until its raster is
// up a renderer draws nothing of it, not its placeholder.
TEST(OnDemandSprite, ARasterLetGoOfIsMadeAgainAndOneOnItsWayIsDropped) {
    testing_support::TestWorld world;
    TextureCache::Clear();
    auto eager = Sprite::FromSvgFile("art/rate/stars.svg");
    std::weak_ptr<Texture> first = eager->texture();
    eager->ReleaseRaster();
    EXPECT_FALSE(eager->rasterReady());
    EXPECT_TRUE(eager->texture()->isPlaceholder());
    TextureCache::Trim();
    EXPECT_TRUE(first.expired()) << "the sprite still held its raster";
    eager->MakeRaster();
    ASSERT_TRUE(eager->rasterReady());
    EXPECT_FALSE(eager->texture()->isPlaceholder());

    SceneManager::SetDeterministicLoads(false);
    auto later = Sprite::FromSvgFileOnDemand("art/shell/settings_panel.svg");
    later->MakeRaster();
    later->ReleaseRaster();   // left behind before the raster came
    FramesUntilReady(world, *later, 40);   // time for the dropped raster to come
    EXPECT_FALSE(later->rasterReady());
    EXPECT_TRUE(later->texture()->isPlaceholder());
    later->MakeRaster();   // asked again, it comes
    FramesUntilReady(world, *later);
    SceneManager::SetDeterministicLoads(true);
    EXPECT_TRUE(later->rasterReady());
    EXPECT_FALSE(later->texture()->isPlaceholder());

    auto bitmap = Sprite::Create(Texture::Create(4, 4, "square"));
    bitmap->ReleaseRaster();
    EXPECT_TRUE(bitmap->rasterReady()) << "a bitmap has nothing to make again";
}
