// Drawing through the headless platform, checked by reading pixels back from its surface.
#include "engine/render/RenderPipeline.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/render/Render.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using testing_support::Blue;
using testing_support::Green;
using testing_support::Red;
using testing_support::SolidSprite;

namespace {

// Packed as alpha, red, green, blue from the top byte down, so read-back pixels can be compared
// whole, alpha included.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Gives each test a fresh world with one camera over black, so a pixel no renderer covers reads
// 0xFF000000. Tests place sprites in world units, change one property, then sample the screen
// through At.
struct RenderFixture : ::testing::Test {
    testing_support::TestWorld world;
    // Built from the world, so it must stay declared after it: members are initialised in
    // declaration order and destroyed in reverse.
    testing_support::InputDriver input{world};
    Camera* cam = nullptr;
    void SetUp() override {
        // Listed back to front: a sprite in a later layer covers one in an earlier layer. The list
        // is static state that outlives the world, which is why TearDown resets it.
        SortingLayers::SetLayers({"Background", "Default", "Front"});
        auto* g = GameObject::Create("Main Camera");
        g->SetTag("MainCamera");
        g->transform()->SetPosition({0, 0, -10});
        cam = g->AddComponent<Camera>();
        cam->SetBackgroundColor(Color::black());
    }
    void TearDown() override { SortingLayers::Reset(); }
    // The solid sprite is one unit wide before scaling, so size is the side in world units,
    // centred on pos: size 2 at x = -3 covers -4 to -2.
    SpriteRenderer* Square(const char* name, std::uint32_t argb, Vector3 pos, float size = 2) const {
        auto* g = GameObject::Create(name);
        g->transform()->SetPosition(pos);
        g->transform()->SetLocalScale({size, size, 1});
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->SetSprite(SolidSprite(argb));
        return sr;
    }
    // The screen pixel at a world point.
    std::uint32_t At(Vector2 point) {
        Vector3 s = cam->WorldToScreenPoint(point);
        // Reading a pixel draws the scene as it stands now, so a change to a renderer shows here
        // without a world.Frame() in between.
        return input.Pixel(int(s.x), int(s.y));
    }
};

}  // namespace

TEST_F(RenderFixture, TestSceneScreenshotIsNotBlank) {
    Square("Left", kRed, {-3, 0, 0});
    Square("Right", kBlue, {3, 0, 0});
    world.Frame();
    EXPECT_EQ(At({-3, 0}), kRed);
    EXPECT_EQ(At({3, 0}), kBlue);
    EXPECT_EQ(At({0, 4}), 0xFF000000u);   // background between them

    // The saved image must have the full 1280 x 720 screen size when it is loaded back from disk.
    testing_support::TempDir dir;
    ASSERT_TRUE(input.Screenshot(dir / "shot.png"));
    SDL_Surface* png = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1280);
    EXPECT_EQ(png->h, 720);
    SDL_FreeSurface(png);
}

TEST_F(RenderFixture, SortsByLayerThenOrderThenDistance) {
    struct Case {
        const char* what;
        const char* layerA; int orderA; float zA;
        const char* layerB; int orderB; float zB;
        bool aOnTop;
    };
    // Each row sets a stronger key against a weaker one or ties the stronger keys, so only the key
    // named can decide. In the first, order -100 still beats order 100 because the layer is
    // compared first.
    const Case cases[] = {
        {"later layer wins over order", "Front", -100, 0, "Default", 100, 0, true},
        {"earlier layer loses", "Background", 5, 0, "Default", 0, 0, false},
        {"same layer: higher order", "Default", 2, 0, "Default", 1, 0, true},
        {"same layer: lower order", "Default", -1, 0, "Default", 0, 0, false},
        {"same order: nearer the camera", "Default", 0, -1, "Default", 0, 1, true},
        {"unknown layer falls back to Default", "NoSuchLayer", 1, 0, "Default", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* a = Square("A", kRed, {0, 0, c.zA});
        // A spans x -1 to 1 and B -0.5 to 1.5, so the sample at 0.25 lies in both and shows
        // whichever was drawn last.
        auto* b = Square("B", kBlue, {0.5f, 0, c.zB});
        a->SetSortingLayerName(c.layerA);
        a->SetSortingOrder(c.orderA);
        b->SetSortingLayerName(c.layerB);
        b->SetSortingOrder(c.orderB);
        world.Frame();
        // The comparison and the picture are checked separately: B sorting before A means A is
        // painted over it.
        EXPECT_EQ(Renderer::DrawsBefore(*b, *a), c.aOnTop);
        EXPECT_EQ(At({0.25f, 0}), c.aOnTop ? kRed : kBlue);
        // Removed at once, so this pair can't cover the next case's squares at the same spot.
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(RenderFixture, TintFlipAndInvisibleRenderers) {
    auto* a = Square("A", 0xFFFFFFFF, {0, 0, 0});
    // The tint multiplies the texels, so white art takes exactly the tint's colour.
    a->SetColor({0, 1, 0, 1});
    world.Frame();
    EXPECT_EQ(At({0, 0}), kGreen);
    a->SetAlpha(0.5f);
    std::uint32_t half = At({0, 0});
    // Half of 255 over black is 127.5; the tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(Green(half), 128, 2);
    a->SetEnabled(false);
    EXPECT_EQ(At({0, 0}), 0xFF000000u);
    a->SetEnabled(true);
    a->SetAlpha(1);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(At({0, 0}), 0xFF000000u);

    // A half-red, half-blue sprite mirrors with flipX.
    auto tex = Texture::Create(2, 1, "halves");
    tex->SetPixel(0, 0, kRed);
    tex->SetPixel(1, 0, kBlue);
    auto* g = GameObject::Create("Halves");
    g->transform()->SetLocalScale({4, 4, 1});
    auto* sr = g->AddComponent<SpriteRenderer>();
    // At 1 pixel per unit the 2 x 1 texture is 2 x 1 units, and the scale of 4 makes it 8 x 4.
    // Each half is 4 units wide, so x = -2 and x = 2 hit the middles of the two halves, clear of
    // the seam.
    sr->SetSprite(Sprite::Create(tex, 1));
    EXPECT_EQ(At({-2, 0}), kRed);
    sr->SetFlipX(true);
    EXPECT_EQ(At({-2, 0}), kBlue);
    EXPECT_EQ(At({2, 0}), kRed);
    // A mirroring scale does the same, and undoes the flip.
    g->transform()->SetLocalScale({-4, 4, 1});
    // flipX is still set here, so the negative scale mirrors a second time and the two cancel.
    EXPECT_EQ(At({-2, 0}), kRed);
    sr->SetFlipX(false);
    EXPECT_EQ(At({-2, 0}), kBlue);
    sr->SetFlipY(true);   // one row: flipping vertically changes nothing visible
    EXPECT_EQ(At({-2, 1}), kBlue);
}

TEST_F(RenderFixture, SpritesFromManyTexturesShareFewDrawCalls) {
    // 400 sprites from 10 textures, alternating so neighbours in the draw order never share art.
    std::vector<std::shared_ptr<Sprite>> art;
    // The shift binds tighter than the OR, so only red varies: i = 9 gives 180 << 16, or
    // 0xFFB40000. Ten separate sprites mean ten separate textures.
    for (int i = 0; i < 10; ++i) art.push_back(SolidSprite(0xFF000000u | std::uint32_t(i * 20) << 16, 32, 32));
    for (int i = 0; i < 400; ++i) {
        auto* g = GameObject::Create("S");
        // A grid of 20 columns by 20 rows, x from -8 to 7.2 and y from -4.5 to 5; i / 20 is an
        // integer division on purpose, giving the row.
        g->transform()->SetPosition({float(i % 20) * 0.8f - 8, float(i / 20) / 2 - 4.5f, 0});
        g->AddComponent<SpriteRenderer>()->SetSprite(art[i % 10]);
    }
    // Read only to force a draw; lastStats() then describes that draw. One call per texture change
    // would need about 400, so a limit of 2 holds only if the textures are batched together.
    input.Pixel(0, 0);
    EXPECT_EQ(RenderPipeline::lastStats().renderers, 400);
    EXPECT_LE(RenderPipeline::lastStats().drawCalls, 2);
}

TEST_F(RenderFixture, SpriteMaskShowsInsideOrOutside) {
    auto* mask = GameObject::Create("Mask");
    mask->transform()->SetPosition({-2, 0, 0});
    mask->transform()->SetLocalScale({2, 2, 1});
    mask->AddComponent<SpriteMask>()->SetSprite(SolidSprite(0xFFFFFFFF));
    auto* inside = Square("Inside", kRed, {-2, 0, 0}, 4);   // spans x -4..0, the mask -3..-1
    inside->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    world.Frame();
    EXPECT_EQ(At({-2, 0}), kRed);
    // x = -3.5 is inside the sprite but left of the mask's edge at -3, so it tells masking apart
    // from the sprite's own bounds.
    EXPECT_EQ(At({-3.5f, 0}), 0xFF000000u);
    inside->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    EXPECT_EQ(At({-2, 0}), 0xFF000000u);
    EXPECT_EQ(At({-3.5f, 0}), kRed);
    // Checks the vertical edge too: the mask reaches y = 1 and the sprite y = 2.
    EXPECT_EQ(At({-2, 1.7f}), kRed);
    inside->SetMaskInteraction(SpriteMaskInteraction::None);
    EXPECT_EQ(At({-2, 0}), kRed);
    // Without any mask, "inside" shows nothing and "outside" everything.
    mask->SetActive(false);
    inside->SetMaskInteraction(SpriteMaskInteraction::VisibleInsideMask);
    EXPECT_EQ(At({-2, 0}), 0xFF000000u);
    inside->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    EXPECT_EQ(At({-2, 0}), kRed);
}

TEST_F(RenderFixture, ParticlesEmitMoveAndDie) {
    auto* g = GameObject::Create("Sparks");
    auto* ps = g->AddComponent<ParticleSystem>();
    // No speed, gravity or jitter, so particles stay at the origin and each lives exactly 0.3 s,
    // which keeps the counts below predictable.
    ps->settings = ParticleSettings{.duration = 0.5f, .rate = 40, .burst = 10, .lifetime = 0.3f, .lifetimeJitter = 0,
                                    .speed = 0, .gravity = {0, 0}, .size = 1, .endSize = 1, .color = {0, 1, 0, 1},
                                    .endColor = {0, 1, 0, 1}};
    ps->Play();
    // The burst is emitted inside Play() itself, before a frame has passed.
    EXPECT_EQ(ps->particleCount(), 10);
    world.Frame();
    EXPECT_EQ(At({0, 0}), kGreen);
    // Shorter than the 0.3 s lifetime, so the burst is still alive while the rate adds about 40 *
    // 0.2 = 8 more.
    world.Seconds(0.2);
    EXPECT_GT(ps->particleCount(), 10);   // the rate adds to the burst
    ps->Stop();
    // Stopping ends emission but leaves live particles to run out; 0.4 s outlasts even one emitted
    // just before the stop.
    world.Seconds(0.4);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // Emit works on a stopped system as well.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->settings.maxParticles = 4;
    ps->Emit(10);
    // The cap counts particles already alive: with 3 live and a limit of 4, only one of the ten is
    // added.
    EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(RenderFixture, ChangedPixelsOfADynamicTextureShowAtTheNextDraw) {
    auto tex = Texture::Create(1000, 100, "wide");   // wider than an atlas entry: its own texture
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 1000; ++x) tex->SetPixel(x, y, kRed);
    tex->MarkDirty();
    GameObject::Create("Wide")->AddComponent<SpriteRenderer>()->SetSprite(Sprite::Create(tex, 100));   // 10 x 1 units
    // World x maps to texel column (x + 5) * 100, so 2.05 reads column 705, inside the strip
    // changed next, and 1.5 reads column 650, outside it.
    EXPECT_EQ(At({2.05f, 0}), kRed);
    for (int y = 0; y < 100; ++y)
        for (int x = 700; x < 710; ++x) tex->SetPixel(x, y, kGreen);
    // The arguments are x, y, width and height, and must cover each texel written since the last
    // mark. The sprite is not set again; the same texture is updated in place.
    tex->MarkDirty(700, 0, 10, 100);
    EXPECT_EQ(At({2.05f, 0}), kGreen);
    EXPECT_EQ(At({1.5f, 0}), kRed);
    for (int y = 40; y < 60; ++y)
        for (int x = 100; x < 900; ++x) tex->SetPixel(x, y, kBlue);
    tex->MarkDirty(100, 40, 800, 20);
    EXPECT_EQ(At({-3, 0}), kBlue);
    EXPECT_EQ(At({2.05f, 0}), kBlue);   // the earlier change under the new rows is overwritten
    // y = 0.3 lies 30 rows from the middle, outside the blue band of rows 40 to 59, so the green
    // from the earlier partial update must have survived the later one.
    EXPECT_EQ(At({2.05f, 0.3f}), kGreen);
}

TEST_F(RenderFixture, APictureMadeOnDemandShowsOnlyOnceItsRasterIsUp) {
    auto* g = GameObject::Create("Panel");
    auto* sr = g->AddComponent<SpriteRenderer>();
    sr->SetSprite(Sprite::FromSvgFileOnDemand("art/shell/settings_panel.svg", nullptr, 200));
    EXPECT_EQ(At({0, 0}), 0xFF000000u) << "its placeholder was drawn";
    sr->sprite()->MakeRaster();   // deterministic: at once
    // The panel's colour comes from its art, so it is recorded rather than assumed; the raster
    // made again after the release must reproduce it exactly.
    const std::uint32_t shown = At({0, 0});
    EXPECT_NE(shown, 0xFF000000u);
    sr->sprite()->ReleaseRaster();
    EXPECT_EQ(At({0, 0}), 0xFF000000u);
    sr->sprite()->MakeRaster();
    EXPECT_EQ(At({0, 0}), shown);
}
