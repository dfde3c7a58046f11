/*
 * Checks an orthographic camera's conversions between screen, viewport and world, and which camera
 * counts as the main one. The fixture gives each test a 1280x720 screen and a tagged camera, and
 * the tests then change size, shape or enabled state and compare the results with values worked
 * out by hand.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

struct CameraFixture : ::testing::Test {
    testing_support::TestWorld world;
    Camera* cam = nullptr;
    void SetUp() override {
        Screen::SetSize(1280, 720);
        auto* g = GameObject::Create("Main Camera");
        g->SetTag("MainCamera");
        // Off the origin, so a conversion that ignored the camera's position would fail.
        g->transform()->SetPosition({2, -1, -10});
        cam = g->AddComponent<Camera>();
    }
    // The screen size is static and would otherwise carry over into later tests.
    void TearDown() override { Screen::Reset(); }
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

}  // namespace

TEST_F(CameraFixture, ConvertsBetweenScreenViewportAndWorld) {
    // 1280x720 with half-height 5: 10 units tall, 17.78 wide, 72 pixels a unit; camera at (2,-1).
    const float halfW = 5.0f * 1280 / 720;
    struct Case { Vector3 screen, viewport, world; };
    // The fourth row traces all three axes: 72 pixels right of centre is one unit, so x = 2 + 1 =
    // 3; 144 down is two units, so y = -1 - 2 = -3; depth 12 from a camera at z = -10 gives z = 2.
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, 10}, {2 - halfW, -6, 0}},                  // bottom-left corner
        {{1280, 720, 10}, {1, 1, 10}, {2 + halfW, 4, 0}},              // top-right corner
        {{640, 360, 10}, {0.5f, 0.5f, 10}, {2, -1, 0}},                // centre = camera
        {{640 + 72, 360 - 144, 12}, {0.5f + 72.0f / 1280, 0.3f, 12}, {3, -3, 2}},
        {{-72, 360, 10}, {-72.0f / 1280, 0.5f, 10}, {2 - halfW - 1, -1, 0}},   // off screen stays linear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen.x << "," << c.screen.y);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
        ExpectNear(cam->ViewportToWorldPoint(c.viewport), c.world);
        ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport);
        ExpectNear(cam->ScreenToViewportPoint(c.screen), c.viewport);
    }
}

// The orthographic size is half the visible height: 2.5 shows 5 units over 720 pixels, hence 144 a
// unit. Depth 0 lands on the camera's own plane, z = -10.
TEST_F(CameraFixture, FollowsOrthographicSizeAndScreenShape) {
    cam->SetOrthographicSize(2.5f);
    ExpectNear(cam->ViewportToWorldPoint({1, 1, 0}), {2 + 2.5f * 1280 / 720, 1.5f, -10});
    EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 144);
    Screen::SetSize(1024, 768);   // 4:3 keeps the height and shows less width
    cam->SetOrthographicSize(5);
    ExpectNear(cam->ViewportToWorldPoint({0, 0.5f, 0}), {2 - 5.0f * 1024 / 768, -1, -10});
    Rect r = cam->worldRect();
    EXPECT_NEAR(r.height, 10, 1e-4f);
    EXPECT_NEAR(r.width, 10.0f * 1024 / 768, 1e-4f);
}

// Each step removes the current winner: first the tagged camera by disabling it, then the untagged
// one by deactivating its object, which leaves null.
TEST_F(CameraFixture, MainPrefersTheTaggedEnabledCamera) {
    auto* other = GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), other);
    other->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}
