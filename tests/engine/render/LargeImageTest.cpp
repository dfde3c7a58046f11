// Pictures far bigger than a sprite, drawn through the headless (software) renderer: both
// halves of a red|blue picture must land where they belong, however it is turned or masked.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Render.h"
#include "tests/support/InputDriver.h"

using namespace engine;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr float kPixelsPerUnit = kScreenH / 10.0f;   // the default camera shows 10 units of height

struct LargeImageFixture : ::testing::Test {
    testing_support::TestWorld world;
    testing_support::InputDriver input{world, kScreenW, kScreenH};
    Camera* cam = nullptr;
    void SetUp() override {
        auto* g = GameObject::Create("Main Camera");
        g->SetTag("MainCamera");
        g->transform()->SetPosition({0, 0, -10});
        cam = g->AddComponent<Camera>();
        cam->SetBackgroundColor(Color::black());
    }
    // A picture with as many texels as screen pixels: its texel coordinates are as large as
    // its on-screen size, which is what the software rasteriser multiplies with.
    static std::shared_ptr<Texture> Halves(int w, int h) {
        auto tex = Texture::Create(w, h, "halves");
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) tex->SetPixel(x, y, x < w / 2 ? kRed : kBlue);
        tex->MarkDirty();
        return tex;
    }
    // The screen pixel at a world point, of the frame last drawn.
    std::uint32_t At(Vector3 point) {
        Vector3 s = cam->WorldToScreenPoint(point);
        return input.platform().ReadPixel(int(s.x), int(s.y));
    }
    // Every pixel of the screen surface, row by row.
    static std::vector<std::uint32_t> ScreenPixels(const SDL_Surface* screen) {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < kScreenH; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(screen->pixels) + std::size_t(y) * std::size_t(screen->pitch));
            px.insert(px.end(), row, row + kScreenW);
        }
        return px;
    }
};

}  // namespace

TEST_F(LargeImageFixture, BigPicturesKeepBothHalvesInPlace) {
    struct Case {
        const char* what;
        float degrees;
        bool masked;
        Vector2 scale = {1, 1};
    };
    const Case cases[] = {
        {"upright (copied as a rectangle)", 0, false},
        {"slightly turned (rasterised as triangles)", 1, false},
        {"turned on its side", 90, false},
        {"turned and clipped by a mask", 1, true},
        {"upright and shown smaller", 0, false, {0.66f, 0.66f}},
        {"upright, smaller and mirrored", 0, false, {-0.66f, 0.8f}},
        {"turned and shown smaller", 30, false, {0.5f, 0.5f}},
    };
    const int w = 1600, h = 800;
    auto sprite = Sprite::Create(Halves(w, h), kPixelsPerUnit);   // 1600 x 800 on screen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* g = GameObject::Create("Big");
        g->transform()->SetEulerAngles({0, 0, c.degrees});
        g->transform()->SetLocalScale({c.scale.x, c.scale.y, 1});
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->SetSprite(sprite);
        GameObject* mask = nullptr;
        if (c.masked) {
            mask = GameObject::Create("Mask");
            mask->transform()->SetLocalScale({16, 9, 1});   // most of the screen
            mask->AddComponent<SpriteMask>()->SetSprite(testing_support::SolidSprite(0xFFFFFFFF));
            sr->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
        }
        input.platform().RenderNow();
        // Points across the picture (fractions of its size from the centre), in both triangles
        // of the quad and near the diagonal, well away from the split and the edges.
        const float xs[] = {-0.3f, -0.2f, -0.08f, 0.08f, 0.2f, 0.3f};   // on screen even when turned
        const float ys[] = {-0.4f, -0.1f, 0.1f, 0.4f};
        for (float fy : ys)
            for (float fx : xs) {
                Vector3 local{fx * w / kPixelsPerUnit, fy * h / kPixelsPerUnit, 0};
                EXPECT_EQ(At(g->transform()->TransformPoint(local)), fx < 0 ? kRed : kBlue) << "at " << fx << ", " << fy;
            }
        DestroyImmediate(g);
        if (mask) DestroyImmediate(mask);
    }
}

// A picture turned a quarter at its own size (the celebration's burst is one quarter of its
// drawing shown four ways) is no plain copy for SDL: left to it, it went through SDL's textured
// triangles, split into dozens, at many times the cost of a copy.
TEST_F(LargeImageFixture, PicturesTurnedAQuarterAtTheirOwnSizeAreDrawnAsTwoTriangles) {
    const int side = 800;
    auto* g = GameObject::Create("Quarter");
    g->AddComponent<SpriteRenderer>()->SetSprite(Sprite::Create(Halves(side, side), kPixelsPerUnit));
    for (float degrees : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(degrees);
        g->transform()->SetEulerAngles({0, 0, degrees});
        input.platform().RenderNow();
        EXPECT_EQ(RenderPipeline::lastStats().triangles, 2);
        for (float fx : {-0.3f, -0.1f, 0.1f, 0.3f})
            for (float fy : {-0.3f, 0.3f}) {
                Vector3 local{fx * side / kPixelsPerUnit, fy * side / kPixelsPerUnit, 0};
                EXPECT_EQ(At(g->transform()->TransformPoint(local)), fx < 0 ? kRed : kBlue) << "at " << fx << ", " << fy;
            }
    }
}

// A picture turned on screen is drawn from its pieces (quarters here, as the celebration's rays
// are): where they meet, every pixel must be drawn exactly once, at any angle and offset, large
// or small (the rays pop in from nothing).
TEST_F(LargeImageFixture, TurnedPiecesMeetWithoutSeams) {
    constexpr std::uint32_t kHalfWhite = 0x80FFFFFF;
    for (const int quarter : {240, 30}) {   // screen pixels a side
        SCOPED_TRACE(quarter);
        auto tex = Texture::Create(quarter, quarter, "quarter");
        for (int y = 0; y < quarter; ++y)
            for (int x = 0; x < quarter; ++x) tex->SetPixel(x, y, kHalfWhite);
        tex->MarkDirty();
        auto sprite = Sprite::Create(tex, kPixelsPerUnit);
        auto* picture = GameObject::Create("Picture");
        const float q = float(quarter) / 2 / kPixelsPerUnit;
        for (Vector2 at : {Vector2{-q, q}, Vector2{q, q}, Vector2{-q, -q}, Vector2{q, -q}}) {
            auto* piece = GameObject::Create("Piece", picture->transform());
            piece->transform()->SetLocalPosition({at.x, at.y, 0});
            piece->AddComponent<SpriteRenderer>()->SetSprite(sprite);
        }
        const float inside = float(quarter) - 4;   // well inside the whole picture
        SDL_Surface* screen = input.platform().surface();
        for (float degrees = 0.5f; degrees < 360; degrees += 13.7f) {
            SCOPED_TRACE(degrees);
            // Off the pixel grid too, so the shared corners fall between pixels.
            picture->transform()->SetPosition({0.37f * std::sin(degrees), 0.21f * std::cos(degrees), 0});
            picture->transform()->SetEulerAngles({0, 0, degrees});
            input.platform().RenderNow();
            const Vector3 centre = cam->WorldToScreenPoint(picture->transform()->position());
            int twice = 0, never = 0;
            SDL_LockSurface(screen);
            for (int y = 0; y < kScreenH; ++y)
                for (int x = 0; x < kScreenW; ++x) {
                    const auto* row = static_cast<const std::uint8_t*>(screen->pixels) + std::size_t(y) * std::size_t(screen->pitch);
                    const std::uint32_t red = (reinterpret_cast<const std::uint32_t*>(row)[x] >> 16) & 0xFF;
                    const float dx = float(x) + 0.5f - centre.x, dy = float(kScreenH - y) - 0.5f - centre.y;
                    if (red > 0x90) ++twice;   // blended over itself
                    if (dx * dx + dy * dy < inside * inside && red < 0x70) ++never;   // well inside, yet not drawn
                }
            SDL_UnlockSurface(screen);
            EXPECT_EQ(twice, 0);
            EXPECT_EQ(never, 0);
        }
        DestroyImmediate(picture);
    }
}

// Where the screen's pixels are ours to write, a turned or scaled picture is blended into them
// directly; elsewhere (here: a clip set on the renderer) through SDL's copies. Both must give
// the same bytes, over a background of every shade and with soft alpha, tinted or not.
TEST_F(LargeImageFixture, TurnedPicturesDrawTheSameBytesStraightOrThroughCopies) {
    constexpr int kSide = 300;
    auto tex = Texture::Create(kSide, kSide, "soft");
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            tex->SetPixel(x, y, (std::uint32_t((x * 7 + y * 3) % 256) << 24) | (std::uint32_t(x % 256) << 16) |
                                    (std::uint32_t(y % 256) << 8) | std::uint32_t((x ^ y) & 0xFF));
    tex->MarkDirty();
    auto backTex = Texture::Create(kScreenW / 8, kScreenH / 8, "back");
    for (int y = 0; y < kScreenH / 8; ++y)
        for (int x = 0; x < kScreenW / 8; ++x) backTex->SetPixel(x, y, 0xFF000000u | std::uint32_t(x * 0x010203 + y * 0x030201));
    backTex->MarkDirty();
    auto* back = GameObject::Create("Back");
    back->transform()->SetLocalScale({8, 8, 1});
    back->AddComponent<SpriteRenderer>()->SetSprite(Sprite::Create(backTex, kPixelsPerUnit));
    auto* g = GameObject::Create("Picture");
    auto* sr = g->AddComponent<SpriteRenderer>();
    sr->SetSprite(Sprite::Create(tex, kPixelsPerUnit));
    sr->SetSortingOrder(1);
    SDL_Renderer* r = input.platform().renderer();
    SDL_Surface* screen = input.platform().surface();
    auto frame = [&](bool throughCopies) {
        const SDL_Rect all{0, 0, kScreenW, kScreenH};
        SDL_RenderSetClipRect(r, throughCopies ? &all : nullptr);
        input.platform().RenderNow();
        SDL_RenderFlush(r);
        SDL_RenderSetClipRect(r, nullptr);
        return ScreenPixels(screen);
    };
    struct Case {
        float degrees, scale;
        Color tint;
    };
    for (const Case& c : {Case{17.3f, 1.7f, Color::white()}, Case{200, 2.3f, Color{1, 0.5f, 0.25f, 0.6f}},
                          Case{0, 1.37f, Color::white()}, Case{0, 2.1f, Color{0.2f, 1, 1, 0.8f}}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, scale " << c.scale);
        g->transform()->SetEulerAngles({0, 0, c.degrees});
        g->transform()->SetLocalScale({c.scale, c.scale, 1});
        g->transform()->SetPosition({0.31f, -0.17f, 0});
        sr->SetColor(c.tint);
        const auto straight = frame(false), copied = frame(true);
        int differ = 0;
        for (std::size_t i = 0; i < straight.size(); ++i) differ += straight[i] != copied[i];
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(LargeImageFixture, FlatRectanglesDrawTheSameBytesOursOrSdls) {
    // A patterned screen with every level of alpha, then washes over it: large and small, half
    // off the screen, corners given mirrored, squashed about a point, faint and opaque.
    SDL_Renderer* r = input.platform().renderer();
    SDL_Surface* screen = input.platform().surface();
    auto frame = [&](bool sdls) {
        auto* px = static_cast<std::uint8_t*>(screen->pixels);
        for (int y = 0; y < kScreenH; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(px + std::size_t(y) * std::size_t(screen->pitch));
            for (int x = 0; x < kScreenW; ++x)
                row[x] = (std::uint32_t((x + y) & 0xFF) << 24) | (std::uint32_t(x & 0xFF) << 16) |
                         (std::uint32_t(y & 0xFF) << 8) | std::uint32_t((x * 7 ^ y) & 0xFF);
        }
        // A clip the size of the screen leaves the drawing to SDL.
        const SDL_Rect all{0, 0, kScreenW, kScreenH};
        SDL_RenderSetClipRect(r, sdls ? &all : nullptr);
        DrawList list;
        list.Begin(r, kScreenW, kScreenH);
        list.SetView(1, 0, 0);
        list.Rectangle({-300, -200}, {kScreenW + 300.0f, kScreenH + 50.0f}, {1, 1, 1, 0.28f});
        list.Rectangle({100.4f, 80.6f}, {900.2f, 700.5f}, {0.25f, 0.14f, 0.17f, 0.45f});
        const Vector2 mirrored[4] = {{1500, 300}, {1200, 300}, {1200, 900}, {1500, 900}};
        list.Quad(nullptr, mirrored, 0, 0, 1, 1, {0.2f, 0.9f, 0.5f, 1});
        list.SetPreScale(0.83f, {600, 500});
        list.Rectangle({300, 200}, {1000, 800}, {0.9f, 0.6f, 0.1f, 0.7f});
        list.SetPreScale(1, {0, 0});
        list.SetTint({1, 1, 1, 0.5f});
        list.Rectangle({1700, -40}, {2100, 400}, {0.1f, 0.2f, 1, 0.9f});
        list.Rectangle({10, 10}, {30, 30}, {1, 0, 0, 0.5f});   // small: SDL's either way
        list.End();
        SDL_RenderFlush(r);
        SDL_RenderSetClipRect(r, nullptr);
        return ScreenPixels(screen);
    };
    const auto ours = frame(false), sdls = frame(true);
    int differ = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != sdls[i];
    EXPECT_EQ(differ, 0);
}
