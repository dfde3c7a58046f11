// What an opaque card hides is left undrawn: the frame must come out the same to the byte as
// when everything is drawn, whole or scratched, and what was scratched shows exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Render.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scratch/ScratchCard.h"
#include "tests/support/TestWorld.h"

#include <cstdio>
#include <string>

using namespace engine;

namespace {

// A picture of many colours, so a texel taken from the wrong place shows.
std::shared_ptr<Sprite> Pattern(int kW = 64, int kH = 48, float pixelsPerUnit = 10) {
    auto tex = Texture::Create(kW, kH, "pattern");
    std::uint32_t* px = tex->mutablePixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[y * kW + x] = 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5) << 8 | std::uint32_t((x ^ y) * 3);
    tex->MarkDirty();
    return Sprite::Create(tex, pixelsPerUnit);
}

GameObject* Picture(const std::shared_ptr<Sprite>& sprite, Vector3 at, float scale, int order) {
    GameObject* g = GameObject::Create("picture");
    g->transform()->SetPosition(at);
    g->transform()->SetLocalScale({scale, scale, 1});
    auto* r = g->AddComponent<SpriteRenderer>();
    r->SetSprite(sprite);
    r->SetSortingOrder(order);
    return g;
}

ScratchCard* Card(Color colour, int order) {
    GameObject* g = GameObject::Create("card");
    // Edges off the pixel grid, and wider than one tile, so seams lie under the pictures.
    g->transform()->SetPosition({0.013f, -0.207f, 0});
    auto* card = g->AddComponent<ScratchCard>();
    card->size = {12, 5};
    card->color = colour;
    card->SetSortingOrder(order);
    return card;
}

// The main camera, over a blue background no picture uses.
void BlueCamera() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->SetBackgroundColor(Color::FromHex(0x0000FF));
}

struct Frame {
    std::vector<std::uint32_t> pixels;
    double covered = 0;
};

Frame Draw(testing_support::TestWorld& world, HeadlessPlatform& platform, int w, int h, bool skip) {
    RenderPipeline::SetSkipHidden(skip);
    world.Frame();
    Frame f;
    f.pixels.reserve(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels.push_back(platform.ReadPixel(x, y));
    f.covered = RenderPipeline::lastStats().coveredPixels;
    RenderPipeline::SetSkipHidden(true);
    return f;
}

}  // namespace

TEST(ScratchCardHidingTest, SkippingWhatTheCoverHidesLeavesEveryPixelAsItWas) {
    struct Size { int w, h; };
    for (Size size : {Size{1280, 720}, Size{1920, 1080}}) {
        SCOPED_TRACE(size.w);
        testing_support::TestWorld world;
        HeadlessPlatform platform;
        ASSERT_TRUE(platform.Open({.width = size.w, .height = size.h}));
        BlueCamera();

        const auto sprite = Pattern();
        Picture(sprite, {0.37f, 0.11f, 0}, 2.1f, -10);     // reaches out past the cards
        Picture(sprite, {-2.9f, -0.4f, 0}, 0.55f, -9);     // wholly under them, across a seam
        ScratchCard* middle = Card(Color::FromHex(0x20A040), -5);
        ScratchCard* top = Card(Color::FromHex(0xC04020), 0);

        auto same = [&](const char* step) {
            SCOPED_TRACE(step);
            const Frame skipped = Draw(world, platform, size.w, size.h, true);
            const Frame all = Draw(world, platform, size.w, size.h, false);
            EXPECT_TRUE(skipped.pixels == all.pixels);
            return skipped.covered < all.covered;
        };
        EXPECT_TRUE(same("whole"));
        // The middle layer shows through a scratch, then the picture through both.
        top->BeginStroke(0, {1.0f, 0.2f});
        top->StrokeTo(0, {2.5f, -0.6f});
        top->EndStroke(0);
        same("top scratched");
        middle->BeginStroke(0, {1.2f, 0.0f});
        middle->EndStroke(0);
        // Across the seam between two tiles, under the small picture.
        top->BeginStroke(0, {-1.26f, -0.4f});
        top->EndStroke(0);
        middle->BeginStroke(0, {-1.26f, -0.4f});
        middle->EndStroke(0);
        same("both scratched");
        {
            // The picture itself shows where both were scratched, so the step above compared it.
            const std::uint32_t bare = platform.ReadPixel(size.w / 2 + int(1.2f * float(size.h) / 10), size.h / 2) & 0xFFFFFF;
            EXPECT_NE(bare, 0xC04020u);
            EXPECT_NE(bare, 0x20A040u);
        }
        top->Reset();
        middle->Reset();
        EXPECT_TRUE(same("covered again"));
        top->Fill();
        same("top bare");
        platform.Close();
    }
}

// A cover whose top edge is ragged (see-through above it, like the dig's earth under the grass)
// still hides what lies below the edge's lowest dip; and a picture at its own size partly
// under it (the earth's bed) is drawn only where it shows. Byte for byte as drawing it all.
TEST(ScratchCardHidingTest, ARaggedCoverHidesBelowItsEdgeAndAPictureAtItsOwnSizeIsCut) {
    testing_support::TempDir dir;
    const std::string art = dir / "ragged.svg";
    {
        std::FILE* f = std::fopen(art.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<svg xmlns='http://www.w3.org/2000/svg' width='1296' height='540'>"
                   "<path d='M0 40 Q 324 0 648 40 T 1296 40 V 540 H 0 Z' fill='#8a5a35'/></svg>", f);
        std::fclose(f);
    }
    struct Size { int w, h; };
    for (Size size : {Size{1920, 1080}, Size{1280, 720}}) {   // the picture at its own size, then shrunk
        SCOPED_TRACE(size.w);
        testing_support::TestWorld world;
        HeadlessPlatform platform;
        ASSERT_TRUE(platform.Open({.width = size.w, .height = size.h}));
        BlueCamera();
        // 108 texels a unit: one a pixel at 1080p. It reaches above the cover's edge.
        Picture(Pattern(640, 480, 108), {-1.7f, 0.9f, 0}, 1.0f, -10);
        ScratchCard* cover = Card(Color::FromHex(0xFFFFFF), 0);
        cover->coverArt = art;

        auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            const Frame skipped = Draw(world, platform, size.w, size.h, true);
            const Frame all = Draw(world, platform, size.w, size.h, false);
            EXPECT_TRUE(skipped.pixels == all.pixels);
            return all.covered - skipped.covered;
        };
        // Most of the picture lies under the cover's opaque rows: that much is not drawn.
        EXPECT_GT(check("whole"), 0.5 * 640 * 480 * (size.h / 1080.0) * (size.h / 1080.0));
        cover->BeginStroke(0, {-1.7f, 0.5f});
        cover->EndStroke(0);
        check("scratched over the picture");
        cover->Reset();
        EXPECT_GT(check("covered again"), 0.0);
        platform.Close();
    }
}
