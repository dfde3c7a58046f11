// Canvas layout (scaler, anchors, pivots, layout group), text layout and drawing of UI.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/input/Collider2D.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using testing_support::Green;
using testing_support::Red;

namespace {

struct CanvasFixture : ::testing::Test {
    // Must stay above `input`, which is constructed from it: members are initialised in the order
    // they are declared.
    testing_support::TestWorld world;
    testing_support::InputDriver input{world};   // 1280x720: two thirds of the reference
    Canvas* canvas = nullptr;
    void SetUp() override {
        auto* g = GameObject::Create("Canvas");
        canvas = g->AddComponent<Canvas>();
        g->AddComponent<CanvasScaler>();
    }
    // With no parent given, the element goes directly under the canvas, so SetUp must have run.
    RectTransform* Element(const char* name, Transform* parent = nullptr) const {
        auto* g = GameObject::Create(name, parent ? parent : canvas->transform());
        return g->AddComponent<RectTransform>();
    }
    // Settles the layout first, so a change made just before the call is included. The rectangle
    // spans corner 0 (bottom-left) to corner 2 (top-right) in world space: screen pixels for the
    // default canvas, world units once the canvas is drawn through a camera.
    static Rect ScreenRect(RectTransform* rt) {
        Canvas::UpdateAll();
        Vector3 c[4];
        rt->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
};

void ExpectRect(Rect a, Rect b) {
    EXPECT_NEAR(a.x, b.x, 0.05f);
    EXPECT_NEAR(a.y, b.y, 0.05f);
    EXPECT_NEAR(a.width, b.width, 0.05f);
    EXPECT_NEAR(a.height, b.height, 0.05f);
}

}  // namespace

TEST_F(CanvasFixture, AnchorsAndPivotPlaceElementsInScreenPixels) {
    // 1280/1920 and 720/1080 are both 2/3, so the scale is the same whichever axis it is taken
    // from.
    EXPECT_NEAR(CanvasScaler().ComputeScale(1280, 720), 2.0f / 3, 1e-5f);
    auto* corner = Element("Corner");   // 200x100 reference pixels hanging from the top-right
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({200, 100});
    corner->SetAnchoredPosition({-30, -30});
    const float k = 2.0f / 3;
    // The pivot is the element's own top-right corner, 30 units in from the screen's. Its left
    // edge is therefore 30 + 200 = 230 units from the right, or 1280 - 153.3 = 1126.7 pixels, and
    // its bottom edge is 30 + 100 = 130 units from the top.
    ExpectRect(ScreenRect(corner), {1280 - 230 * k, 720 - 130 * k, 200 * k, 100 * k});

    auto* panel = Element("Panel");     // stretched with a 60-unit margin
    panel->SetAnchors({0, 0}, {1, 1});
    // With stretched anchors the size delta is added to the parent's size, so -120 takes 60 units
    // off each side: 40 pixels here, leaving 1200x640.
    panel->SetSizeDelta({-120, -120});
    ExpectRect(ScreenRect(panel), {60 * k, 60 * k, 1280 - 120 * k, 720 - 120 * k});

    auto* child = Element("Child", panel->transform());   // bottom-left of the panel
    child->SetAnchors({0, 0}, {0, 0});
    child->SetPivot({0, 0});
    child->SetSizeDelta({10, 10});
    ExpectRect(ScreenRect(child), {60 * k, 60 * k, 10 * k, 10 * k});

    // On a full-size screen the same layout keeps its anchors.
    Screen::SetSize(1920, 1080);
    // ScreenRect lays out again at the new size. The scale is now 1, so the reference units appear
    // unscaled.
    ExpectRect(ScreenRect(corner), {1920 - 230, 1080 - 130, 200, 100});
    ExpectRect(ScreenRect(child), {60, 60, 10, 10});
}

TEST_F(CanvasFixture, MovesThroughTheTransformShowUpInTheAnchoredPosition) {
    auto* rt = Element("Moved");
    rt->SetAnchoredPosition({10, 20});
    // Bypasses SetAnchoredPosition: (10, 20) moved by (5, -5) has to read back as (15, 15).
    rt->transform()->SetLocalPosition(rt->transform()->localPosition() + Vector3{5, -5, 0});
    EXPECT_NEAR(rt->anchoredPosition().x, 15, 1e-4f);
    EXPECT_NEAR(rt->anchoredPosition().y, 15, 1e-4f);
    Canvas::UpdateAll();   // layout keeps the move
    // If the move had reached only the transform, this layout pass would put the element back at x
    // = 10.
    EXPECT_NEAR(rt->anchoredPosition().x, 15, 1e-4f);
    EXPECT_NEAR(rt->transform()->localPosition().x, 15, 1e-4f);
}

TEST_F(CanvasFixture, VerticalLayoutStacksChildrenFromTheTop) {
    auto* list = Element("List");
    list->SetSizeDelta({400, 600});
    auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The third value is the top padding, 20, and the first is the left one, 10. The bottom is 0
    // and adds nothing to the preferred height.
    layout->padding = {10, 10, 20, 0};
    layout->spacing = 10;
    layout->childAlignment = TextAnchor::UpperLeft;
    std::vector<RectTransform*> kids;
    for (float h : {100.0f, 50.0f, 100.0f}) {
        auto* k = Element("Item", list->transform());
        k->SetSizeDelta({200, h});
        kids.push_back(k);
    }
    kids[1]->gameObject()->SetActive(false);   // inactive children take no room
    Canvas::UpdateAll();
    // Edges are measured from the list's centre, so its top is at y = 300 and its left side at x =
    // -200.
    auto top = [](RectTransform* rt) { Rect r = rt->rect(); return rt->transform()->localPosition().y + r.yMax(); };
    auto left = [](RectTransform* rt) { Rect r = rt->rect(); return rt->transform()->localPosition().x + r.xMin(); };
    EXPECT_NEAR(top(kids[0]), 300 - 20, 1e-3f);
    // The third item follows the first directly, at 170. Had the hidden one kept its 50 units and
    // its own spacing, this would be 110.
    EXPECT_NEAR(top(kids[2]), 300 - 20 - 100 - 10, 1e-3f);
    EXPECT_NEAR(left(kids[0]), -200 + 10, 1e-3f);
    // 230 in all: one gap for two visible children.
    EXPECT_NEAR(layout->preferredHeight(), 20 + 100 + 10 + 100, 1e-3f);
}

TEST_F(CanvasFixture, TextWrapsAlignsAndColoursRuns) {
    auto* rt = Element("Label");
    rt->SetSizeDelta({300, 400});
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->SetFontSize(40);
    text->SetText("one two three four five six seven");
    Canvas::UpdateAll();
    const int wrapped = text->lineCount();
    EXPECT_GT(wrapped, 2);
    for (auto& g : text->LayoutGlyphs()) EXPECT_LE(g.x, 300.0f);
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    // No Canvas::UpdateAll comes between the change and the query, so the line count must follow
    // the field by itself.
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_GT(text->preferredWidth(), 300);
    text->SetText("a\nb");
    EXPECT_EQ(text->lineCount(), 2);

    text->SetText("hi");
    text->alignment = TextAnchor::UpperLeft;
    float leftX = text->LayoutGlyphs().front().x;
    text->alignment = TextAnchor::MiddleCenter;
    float centreX = text->LayoutGlyphs().front().x;
    EXPECT_NEAR(leftX, 0, 1e-3f);
    // Glyph x counts from the left edge of the box, so centring leaves half the unused width
    // before the first glyph.
    EXPECT_NEAR(centreX, (300 - text->preferredWidth()) / 2, 1.0f);
    text->alignment = TextAnchor::LowerRight;
    // Glyph y grows downwards from the top of the box, so a large value means low.
    EXPECT_GT(text->LayoutGlyphs().front().y, 300);   // baseline near the bottom of 400

    text->SetText("a<color=#FF0000>b</color>c");
    const auto& glyphs = text->LayoutGlyphs();
    // Tags yield no glyphs, which leaves a, b and c at indices 0 to 2. The assertion stops the
    // test before a wrong count is indexed.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_FALSE(glyphs[0].tagged);
    EXPECT_TRUE(glyphs[1].tagged);
    EXPECT_EQ(glyphs[1].color, Color(1, 0, 0, 1));
    text->richText = false;
    // With rich text off the markup is plain characters: 1 + 15 + 1 + 8 + 1 = 26 glyphs.
    EXPECT_EQ(text->LayoutGlyphs().size(), std::string("a<color=#FF0000>b</color>c").size());

    text->verticalOverflow = VerticalWrapMode::Truncate;
    text->richText = true;
    text->SetText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
    // Twelve lines of 40-unit text don't fit in a height of 400, so truncation has to drop some.
    EXPECT_LT(text->lineCount(), 12);
}

TEST_F(CanvasFixture, ImagesAndTextDrawWithGroupAlpha) {
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->SetBackgroundColor(Color::black());
    auto* rt = Element("Box");
    rt->SetSizeDelta({300, 300});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->SetColor({1, 0, 0, 1});
    auto* label = Element("Label", rt->transform());
    label->SetAnchors({0, 0}, {1, 1});
    label->SetSizeDelta({0, 0});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText("MM");
    text->SetFontSize(120);
    text->alignment = TextAnchor::MiddleCenter;
    text->SetColor({0, 1, 0, 1});
    world.Frame();
    // The box is 200 pixels wide around (640, 360), so this point lies 10 pixels inside its
    // corner. Pixels read as alpha, red, green, blue from the high byte down.
    EXPECT_EQ(input.Pixel(640 - 90, 360 + 90), 0xFFFF0000u);   // the box, clear of the text
    int greenPixels = 0;
    // Samples every second pixel along the middle row. The strict green and red limits leave out
    // the blended edges of the glyphs.
    for (int x = 560; x < 720; x += 2)
        greenPixels += Green(input.Pixel(x, 360)) > 200 && Red(input.Pixel(x, 360)) < 60;
    EXPECT_GT(greenPixels, 5);   // glyphs were drawn over the box

    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    // The group sits on the canvas object, so it fades the box below it. Pixel draws the frame
    // itself, which is why no world.Frame is needed after the change.
    group->SetAlpha(0.5f);
    // Half of 255 red over black gives about 128.
    EXPECT_NEAR(Red(input.Pixel(640 - 90, 360 + 90)), 128, 2);
    group->SetAlpha(0);
    EXPECT_EQ(input.Pixel(640 - 90, 360 + 90), 0xFF000000u);
}

TEST_F(CanvasFixture, CameraCanvasSortsWithTheWorldAndTakesHits) {
    // Later names draw over earlier ones, so moving the canvas from Front to Background takes it
    // from above the sprite, which is on neither layer by name, to below it.
    SortingLayers::SetLayers({"Background", "Default", "Front"});
    auto* camObj = GameObject::Create("Main Camera");
    camObj->transform()->SetPosition({1, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->SetBackgroundColor(Color::black());
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetSortingLayerName("Front");
    auto* rt = Element("Panel");
    rt->SetSizeDelta({300, 300});
    rt->gameObject()->AddComponent<Image>()->SetColor({0, 0, 1, 1});
    auto* sprite = GameObject::Create("Sprite");
    sprite->transform()->SetPosition({1, 0, 0});
    sprite->transform()->SetLocalScale({3, 3, 1});
    sprite->AddComponent<SpriteRenderer>()->SetSprite(testing_support::SolidSprite(0xFFFF0000));
    world.Frame();
    EXPECT_EQ(input.Pixel(640, 360), 0xFF0000FFu);   // the canvas is on a later layer
    const float side = 200.0f / 72;   // 300 canvas units = 200 pixels = 2.78 world units
    // The canvas follows its camera to x = 1, so the left edge is at 1 - 1.39 = -0.39 world units.
    ExpectRect(ScreenRect(rt), {1 - side / 2, -side / 2, side, side});
    canvas->SetSortingLayerName("Background");
    EXPECT_EQ(input.Pixel(640, 360), 0xFFFF0000u);
    // Still a UI hit, seen through its camera, centred where the camera looks.
    RaycastResult hit = EventSystem::current().Raycast({640, 360});
    // The sprite now covers the panel on screen but has no collider, so the panel is still what
    // the ray finds.
    EXPECT_EQ(hit.gameObject, rt->gameObject());
    EXPECT_TRUE(hit.isUI);
    EXPECT_EQ(hit.camera, cam);
    EXPECT_NEAR(hit.worldPosition.x, 1, 1e-3f);
    // The layer list is shared by the whole process, so it's put back for the tests that follow.
    SortingLayers::Reset();
}

TEST_F(CanvasFixture, SafeAreaComesFromTheInsets) {
    Screen::SetSafeAreaInsets({40, 10, 20, 30});
    Rect r = Screen::safeArea();
    // The insets run left, top, right, bottom: the origin moves to (40, 30), and the size loses 40
    // + 20 across and 10 + 30 down.
    ExpectRect(r, {40, 30, 1280 - 60, 720 - 40});
    Screen::SetSafeAreaInsets({});
    ExpectRect(Screen::safeArea(), {0, 0, 1280, 720});
}

// A round button answers inside its circle; an image hits where its picture is opaque. A press
// outside the drawn shape goes on to the world below.
TEST_F(CanvasFixture, ImagesAreHitByTheirDrawnShape) {
    auto* camObj = GameObject::Create("Main Camera");
    camObj->transform()->SetPosition({0, 0, -10});
    camObj->AddComponent<Camera>();
    camObj->AddComponent<Physics2DRaycaster>();
    auto* ground = GameObject::Create("Ground");
    // Larger than the camera's view, so a press that misses the image always has the ground to
    // land on.
    ground->AddComponent<BoxCollider2D>()->size = {40, 40};

    auto* rt = Element("Round");
    rt->SetSizeDelta({300, 300});   // 200 pixels at 1280x720, centred at (640, 360)
    auto* image = rt->gameObject()->AddComponent<Image>();
    // A sprite opaque in its left half only.
    auto tex = Texture::Create(16, 16, "half", false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, x < 8 ? 0xFFFFFFFFu : 0x00000000u);
    image->SetSprite(Sprite::Create(tex, 16));
    world.Frame();

    // `corner` is about 134 pixels from the centre, outside the circle's radius of 100 but inside
    // the rectangle. `right` is three quarters of the way across the picture, at texel column 12
    // of 16, which is transparent, while `corner` falls in column 0, which is opaque.
    const Vector2 centre{640, 360}, corner{640 - 95, 360 + 95}, right{640 + 50, 360};
    struct Case { HitShape shape; Vector2 at; bool ui; };
    const Case cases[] = {
        {HitShape::Rectangle, corner, true},  {HitShape::Circle, corner, false}, {HitShape::Circle, centre, true},
        {HitShape::Circle, right, true},      {HitShape::Alpha, right, false},   {HitShape::Alpha, corner, true},
    };
    for (const Case& c : cases) {
        image->hitShape = c.shape;
        RaycastResult hit = EventSystem::current().Raycast(c.at);
        EXPECT_EQ(hit.gameObject, c.ui ? rt->gameObject() : ground)
            << "shape " << static_cast<int>(c.shape) << " at " << c.at.x << "," << c.at.y;
    }
}
