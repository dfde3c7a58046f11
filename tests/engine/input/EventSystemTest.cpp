// Pointer events end to end: scripted touches through the headless platform, UI and world hits.
#include "engine/input/EventSystem.h"

#include <gtest/gtest.h>

#include "engine/input/InputModule.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using testing_support::SolidSprite;

namespace {

// Takes every pointer event the tests look at and writes it as "name:kind" to a log shared by all
// recorders, so one list shows the order of events across objects. The log must be set before the
// first event, as Note writes through it unchecked; Record does that.
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IPointerEnterHandler,
                  IPointerExitHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    std::vector<std::string>* log = nullptr;
    // What lay under the pointer at the latest event, which need not be the object that received
    // it: a child may be hit, or another object during a drag.
    RaycastResult lastHit;
    // Sum of the drag deltas, in screen pixels.
    Vector2 dragged{0, 0};
    void Note(const char* kind, PointerEventData& e) {
        log->push_back(gameObject()->name() + ":" + kind);
        lastHit = e.pointerCurrentRaycast;
    }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override {
        dragged += e.delta;
        Note("drag", e);
    }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

// Sets up a camera for world hits and a canvas for UI hits. The world is declared before the input
// driver because the driver is built on it, and members are constructed in order of declaration.
struct PointerFixture : ::testing::Test {
    testing_support::TestWorld world;
    testing_support::InputDriver input{world};   // 96 dpi: a 6-pixel drag threshold
    std::vector<std::string> log;
    Camera* cam = nullptr;
    Physics2DRaycaster* raycaster = nullptr;
    Canvas* canvas = nullptr;
    void SetUp() override {
        // Sorting layers are static, so TearDown resets them.
        SortingLayers::SetLayers({"Default", "Top"});
        auto* g = GameObject::Create("Main Camera");
        g->SetTag("MainCamera");
        // The camera looks along +z from -10, so an object with a smaller z is nearer to it.
        g->transform()->SetPosition({0, 0, -10});
        cam = g->AddComponent<Camera>();
        // World colliders are hit through this component; UI is hit without it.
        raycaster = g->AddComponent<Physics2DRaycaster>();
        auto* c = GameObject::Create("Canvas");
        canvas = c->AddComponent<Canvas>();
        c->AddComponent<CanvasScaler>();
    }
    void TearDown() override { SortingLayers::Reset(); }
    // A world square with a box collider and a renderer, centred at `at`, two units wide.
    GameObject* Thing(const char* name, Vector2 at, int order = 0, float z = 0, Transform* parent = nullptr) {
        auto* g = GameObject::Create(name, parent);
        g->transform()->SetPosition({at.x, at.y, z});
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->SetSprite(SolidSprite(0xFFFFFFFF, 16, 8));
        sr->SetSortingOrder(order);
        g->AddComponent<BoxCollider2D>()->size = {2, 2};
        return g;
    }
    Recorder* Record(GameObject* g) {
        auto* r = g->AddComponent<Recorder>();
        r->log = &log;
        return r;
    }
    // Places a panel by screen pixels. Both anchors sit in the canvas's lower left corner, so
    // positions count from there. With k = 1.5, a centre of {640, 360} becomes {960, 540} and a
    // size of 100 becomes 150.
    GameObject* Panel(const char* name, Vector2 screenCentre, Vector2 size) {
        auto* g = GameObject::Create(name, canvas->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        const float k = 1920.0f / 1280;   // canvas units per screen pixel here
        rt->SetAnchoredPosition(screenCentre * k);
        rt->SetSizeDelta(size * k);
        // The image is what the pointer hits; turning off its raycastTarget lets the pointer
        // through.
        g->AddComponent<Image>();
        return g;
    }
    Vector2 Screen(Vector2 point) const { return Vector2(cam->WorldToScreenPoint(point)); }
};

}  // namespace

// All the squares cover x = 0.2: Low spans -1 to 1, High -0.5 to 1.5 and Near -1.5 to 0.5. Only
// the sorting decides: High wins by its order of 5, then Near by its z of -1.
TEST_F(PointerFixture, RaycastsUiFirstThenTheTopmostWorldObject) {
    Thing("Low", {0, 0}, 0);
    Thing("High", {0.5f, 0}, 5);
    Thing("Near", {-0.5f, 0}, 0, -1);   // same order as Low, nearer the camera
    const Vector2 p = Screen({0.2f, 0});
    auto hits = EventSystem::current().RaycastAll(p);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject->name(), "High");
    EXPECT_EQ(hits[1].gameObject->name(), "Near");
    EXPECT_EQ(hits[2].gameObject->name(), "Low");
    EXPECT_FALSE(hits[0].isUI);
    EXPECT_NEAR(hits[0].worldPosition.x, 0.2f, 1e-3f);
    Thing("Later", {0.1f, 0}, 0);   // ties with Low in every key: drawn later, so hit first
    hits = EventSystem::current().RaycastAll(p);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[2].gameObject->name(), "Later");
    EXPECT_EQ(hits[3].gameObject->name(), "Low");

    GameObject* button = Panel("Button", p, {40, 40});
    RaycastResult top = EventSystem::current().Raycast(p);
    EXPECT_EQ(top.gameObject, button);
    EXPECT_TRUE(top.isUI);

    // The group sits on the canvas, above the button, and applies to everything below it.
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;   // click-through UI lets the world answer
    EXPECT_EQ(EventSystem::current().Raycast(p).gameObject->name(), "High");
    // Blocks again, so that in the next check only the image's own flag lets the pointer through.
    group->blocksRaycasts = true;
    button->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(EventSystem::current().Raycast(p).gameObject->name(), "High");

    // The button is still click-through here, so with world hits off as well nothing is left to
    // answer.
    raycaster->SetEnabled(false);
    EXPECT_TRUE(EventSystem::current().RaycastAll(p).empty());
    button->GetComponent<Image>()->raycastTarget = true;
    EXPECT_EQ(EventSystem::current().Raycast(p).gameObject, button);   // UI does not need it
}

// The parent has no collider of its own: the hit on Art climbs until it finds an object with a
// handler, and the log carries the parent's name.
TEST_F(PointerFixture, EventsGoToTheNearestHandlerUpTheHierarchy) {
    GameObject* parent = GameObject::Create("Dino");
    Record(parent);
    Thing("Art", {2, 1}, 0, 0, parent->transform());   // collider on the child, handler on the parent
    input.Tap(Screen({2, 1}));
    // A touch has no hover before or after it, so enter comes just before the press and exit
    // follows the release.
    EXPECT_EQ(log, (std::vector<std::string>{"Dino:enter", "Dino:down", "Dino:up", "Dino:click", "Dino:exit"}));
    ASSERT_NE(parent->GetComponent<Recorder>()->lastHit.gameObject, nullptr);
    EXPECT_EQ(parent->GetComponent<Recorder>()->lastHit.gameObject->name(), "Art");   // the hit is the child
    log.clear();
    input.Tap(Screen({-5, -3}));   // nothing there
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerFixture, ClickIsATapAndMovingPastTheThresholdMakesADrag) {
    Record(Thing("Bone", {0, 0}));
    struct Case { float dpi; float movePixels; bool click; };
    // The threshold is 6 pixels at 96 dpi and 6 * 192 / 96 = 12 at 192. Reaching it is enough for
    // a drag: 5 is still a click and 6 is not.
    const Case cases[] = {
        {96, 0, true}, {96, 5, true}, {96, 6, false}, {96, 40, false},
        {192, 10, true}, {192, 12, false},   // the threshold grows with the dpi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.movePixels << " px");
        // Names the engine's Screen class, although the fixture has a method called Screen: before
        // "::" the compiler looks only for types and namespaces.
        Screen::SetDpi(c.dpi);
        log.clear();
        const Vector2 p = Screen({0, 0});
        input.Down(p);
        input.Move(p + Vector2{c.movePixels, 0});
        input.Up(p + Vector2{c.movePixels, 0});
        const bool clicked = std::find(log.begin(), log.end(), "Bone:click") != log.end();
        const bool dragged = std::find(log.begin(), log.end(), "Bone:begin") != log.end();
        EXPECT_EQ(clicked, c.click);
        EXPECT_EQ(dragged, !c.click);
        // Click or drag, the object that was pressed gets exactly one release.
        EXPECT_EQ(std::count(log.begin(), log.end(), "Bone:up"), 1);
    }
    // Released somewhere else: no click even without moving past the threshold in one step.
    Screen::SetDpi(96);
    log.clear();
    input.Down(Screen({0, 0}));
    // The square ends at x = 1, so the finger lifts over empty space.
    input.Up(Screen({5, 0}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Bone:click"), 0);
}

TEST_F(PointerFixture, ADragStaysWithTheObjectThatBeganIt) {
    auto* a = Record(Thing("A", {-3, 0}));
    Record(Thing("B", {3, 0}));
    const Vector2 from = Screen({-3, 0}), to = Screen({3, 0});
    input.Drag(from, to, 0.2);
    auto count = [&](const char* e) { return std::count(log.begin(), log.end(), std::string(e)); };
    EXPECT_EQ(count("A:begin"), 1);
    // A lower bound, since the number of drag events depends on how many steps the 0.2 s are cut
    // into.
    EXPECT_GE(count("A:drag"), 10);
    EXPECT_EQ(count("A:end"), 1);
    EXPECT_EQ(count("A:up"), 1);
    // Counts cannot be negative, so a sum of zero means that none of these events reached B.
    EXPECT_EQ(count("B:begin") + count("B:drag") + count("B:end") + count("B:down") + count("B:click"), 0);
    EXPECT_EQ(count("B:enter"), 1);   // the finger passed over B
    // Compared in screen pixels; a step lost at the threshold or at the end would leave the sum
    // short.
    EXPECT_NEAR(a->dragged.x, (to - from).x, 1e-3f);   // deltas add up to the whole move
    ASSERT_NE(a->lastHit.gameObject, nullptr);         // the drop happened over B
    EXPECT_EQ(a->lastHit.gameObject->name(), "B");
}

TEST_F(PointerFixture, ButtonsClickTintAndRespectInteractability) {
    GameObject* g = Panel("Play", {640, 360}, {100, 100});
    auto* button = g->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    input.Tap({640, 360});
    EXPECT_EQ(clicks, 1);
    // Lets the wobble of the first tap run out, so what is measured below comes from the next
    // press.
    world.Seconds(1);

    input.Down({640, 360});
    // The tint is in place as soon as the press is handled, while the wobble needs a few frames to
    // show.
    EXPECT_EQ(g->GetComponent<Image>()->stateTint(), button->colors.pressedColor);
    world.Frames(3);
    EXPECT_LT(button->wobbleScale(), 1);
    input.Up({640, 360});
    EXPECT_EQ(clicks, 2);
    world.Seconds(1);
    EXPECT_FLOAT_EQ(button->wobbleScale(), 1);

    button->SetInteractable(false);
    // Neither the button's own flag nor, further down, a group above it lets a tap count while it
    // is off. The click count therefore stays at 2 until both are on again.
    input.Tap({640, 360});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(g->GetComponent<Image>()->stateTint(), button->colors.disabledColor);
    // The button itself is on again, so only the group can hold back the next tap.
    button->SetInteractable(true);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    input.Tap({640, 360});
    EXPECT_EQ(clicks, 2);
    group->interactable = true;
    input.Tap({640, 360});
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(EventSystem::current().IsPointerOverGameObject(0));   // touch lifted
}

TEST_F(PointerFixture, KeysAreDownForOneFrame) {
    input.Key(KeyCode::Escape);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // One frame later the press is over: the key counts as released in this frame and no longer as
    // held.
    world.Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::KeyFromName("3"), KeyCode::Alpha3);
    // A name that is not known gives None.
    EXPECT_EQ(Input::KeyFromName("f13"), KeyCode::None);
}

// Three colliders share one object that is moved, scaled and turned. The points are given in the
// object's own space and carried into the world by hand, so the test does not rely on the engine's
// transform to find them.
TEST(Colliders, ShapesFollowTheirTransform) {
    testing_support::TestWorld world;
    auto* g = GameObject::Create("Shapes");
    g->transform()->SetPosition({10, 0, 0});
    g->transform()->SetLocalScale({2, 2, 1});
    g->transform()->SetEulerAngles({0, 0, 45});
    auto* box = g->AddComponent<BoxCollider2D>();
    box->size = {1, 1};
    auto* circle = g->AddComponent<CircleCollider2D>();
    // The centre is at (3, 0): (3.4, 0) lies 0.4 away and hits, while (3.4, 0.4) lies about 0.57
    // away and misses.
    circle->radius = 0.5f;
    circle->offset = {3, 0};
    auto* poly = g->AddComponent<PolygonCollider2D>();
    // The notch dips to y = 5 at x = 0, so 4.5 is inside and 5.5 is in the gap. At x = -0.9 the
    // edge is at y = 5.9, so 5.8 is inside the left horn.
    poly->points = {{-1, 4}, {1, 4}, {1, 6}, {0, 5}, {-1, 6}};   // concave notch at the top
    const float d = 0.70710678f;   // cos 45 = sin 45; the scale of 2 doubles every offset
    struct Case { Collider2D* c; Vector2 local; bool hit; };
    const Case cases[] = {
        {box, {0.45f, 0.45f}, true}, {box, {0.55f, 0}, false},
        {circle, {3.4f, 0}, true}, {circle, {3.4f, 0.4f}, false},
        {poly, {0, 4.5f}, true}, {poly, {0, 5.5f}, false}, {poly, {-0.9f, 5.8f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c->TypeName() << " " << c.local.x << "," << c.local.y);
        // Scales by 2, turns by 45 degrees, then moves by (10, 0). For example, local (3.4, 0)
        // lands at about (14.81, 4.81).
        Vector2 w{10 + 2 * (c.local.x - c.local.y) * d, 2 * (c.local.x + c.local.y) * d};
        EXPECT_EQ(c.c->OverlapPoint(w), c.hit);
    }
    // (10, 0) is the centre of the box, so only its being disabled can make this a miss.
    box->SetEnabled(false);
    EXPECT_FALSE(box->OverlapPoint({10, 0}));
    // At zero scale every shape shrinks to (10, 0), the very point tested, and no inverse exists
    // to bring a world point back into local space. The answer must still be a miss.
    g->transform()->SetLocalScale({0, 0, 1});   // a collapsed object hits nothing, safely
    EXPECT_FALSE(circle->OverlapPoint({10, 0}));
}
