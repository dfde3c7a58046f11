// Puppets on screen: the world renderer and the canvas graphic through the real draw path.
#include <gtest/gtest.h>

#include "engine/anim/SkeletonRenderer.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// One white square and one light grey square, a world unit each, side by side above the origin.
PuppetAsset Squares() {
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
      <rect id="white" x="40" y="80" width="100" height="100" fill="#FFFFFF"/>
      <rect id="grey" x="160" y="80" width="100" height="100" fill="#C0C0C0"/></svg>)";
    auto data = SkeletonData::FromJson(R"({"name": "squares", "origin": [150, 180],
      "bones": [{"name": "root"}],
      "slots": [{"name": "a_Part1", "bone": "root", "part": "white"}, {"name": "b_Part2", "bone": "root", "part": "grey"}]})");
    auto shared = std::make_shared<const SkeletonData>(*data);
    return {shared, SkeletonArt::Build(*shared, svg, 60)};
}

struct Rgb { int r, g, b; };
Rgb At(HeadlessPlatform& p, Camera* cam, Vector2 world) {
    Vector3 s = cam->WorldToScreenPoint(Vector3(world.x, world.y, 0));
    std::uint32_t c = p.ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}

struct PuppetRenderTest : ::testing::Test {
    testing_support::TestWorld world;
    HeadlessPlatform platform;
    Camera* camera = nullptr;
    void SetUp() override {
        PlatformOptions o;
        o.width = 320;
        o.height = 180;
        ASSERT_TRUE(platform.Open(o));
        camera = GameObject::Create("Camera")->AddComponent<Camera>();
        camera->transform()->SetPosition({0, 0, -10});
        camera->SetBackgroundColor(Color(0, 0, 0, 1));
    }
    void TearDown() override { platform.Close(); }
};

}  // namespace

TEST_F(PuppetRenderTest, WorldPuppetDrawsItsTintedPartsAndSortsLikeAnyRenderer) {
    auto* r = GameObject::Create("Puppet")->AddComponent<SkeletonRenderer>();
    r->SetAsset(Squares());
    r->SetSlotColor("a_Part1", Color(1, 0, 0, 1));
    r->SetSlotColor("b_Part2", Color(0, 0, 1, 1));
    world.Frame();
    Rgb white = At(platform, camera, {-0.6f, 0.5f}), grey = At(platform, camera, {0.6f, 0.5f});
    EXPECT_GT(white.r, 240);  // white art shows the tint true
    EXPECT_LT(white.g, 10);
    EXPECT_NEAR(grey.b, 192, 6);  // light grey art shows it darker
    EXPECT_LT(grey.r, 10);

    // A sprite on a later order covers the puppet; moving the puppet's order above it wins back.
    auto* cover = GameObject::Create("Cover")->AddComponent<SpriteRenderer>();
    auto tex = Texture::Create(4, 4, "cover");
    for (int i = 0; i < 16; ++i) tex->mutablePixels()[i] = 0xFF00FF00;
    tex->MarkDirty();
    cover->SetSprite(Sprite::Create(tex, 1));
    cover->SetSortingOrder(1);
    world.Frame();
    EXPECT_GT(At(platform, camera, {-0.6f, 0.5f}).g, 240);
    r->SetSortingOrder(2);
    world.Frame();
    EXPECT_GT(At(platform, camera, {-0.6f, 0.5f}).r, 240);
    // It is the object's mesh renderer.
    EXPECT_EQ(r->gameObject()->GetComponent<MeshRenderer>(), r);
}

TEST_F(PuppetRenderTest, CanvasPuppetDrawsInCanvasUnitsAtItsRectangle) {
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* g = GameObject::Create("Picture", canvasObject->transform());
    auto* graphic = g->AddComponent<SkeletonGraphic>();
    graphic->unitsPerWorld = 50;  // a world unit of the puppet is 50 canvas units
    graphic->SetAsset(Squares());
    graphic->SetSlotColor("a_Part1", Color(0, 1, 0, 1));
    world.Frame();
    // The rectangle sits at the middle of the 320 x 180 overlay canvas; the skeleton's origin
    // is its pivot, and the green part lies left of it and above.
    std::uint32_t c = platform.ReadPixel(160 - 30, 90 + 25);
    std::uint32_t grey = platform.ReadPixel(160 + 30, 90 + 25), below = platform.ReadPixel(160 - 30, 90 - 25);
    EXPECT_EQ(grey & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(below & 0xFFFFFF, 0u);
    EXPECT_GT((c >> 8) & 255, 200u) << std::hex << c;
}
