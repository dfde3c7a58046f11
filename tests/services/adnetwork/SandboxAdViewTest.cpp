// The sandbox's test ads in the window: a full-screen ad takes every tap away from the game,
// its close button shows only after the delay and closes it once; the banner is a labelled strip.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/UI.h"
#include "services/adnetwork/SandboxAdNetwork.h"
#include "tests/support/TestWorld.h"

namespace {
using namespace engine;

GameObject* Find(const std::string& name) {
    for (GameObject* g : GameObject::AllObjects(true))
        if (g->name() == name) return g;
    return nullptr;
}

TEST(SandboxAdView, AFullScreenAdTakesEveryTapAndItsCloseButtonComesAfterTheDelayAndClosesOnce) {
    testing_support::TestWorld world;
    auto presenter = services::SandboxAdViewPresenter(3.0f);
    int closes = 0;
    auto remove = presenter.fullScreen(services::AdKind::Interstitial, [&] { ++closes; });
    world.Frames(2);
    GameObject* close = Find("AdCloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->activeInHierarchy()) << "no close button at once";

    // Anywhere on the screen the advert's backdrop answers, so the game under it gets nothing.
    for (Vector2 at : {Vector2{10, 10}, Vector2{640, 360}, Vector2{1270, 20}}) {
        RaycastResult hit = EventSystem::current().Raycast(at);
        ASSERT_NE(hit.gameObject, nullptr);
        EXPECT_NE(EventSystem::GetEventHandler<IPointerClickHandler>(hit.gameObject), nullptr) << at.x << "," << at.y;
    }
    world.runner().Seconds(3.2);
    EXPECT_TRUE(close->activeInHierarchy());
    Button* button = close->GetComponent<Button>();
    button->onClick.Raise();
    button->onClick.Raise();
    EXPECT_EQ(closes, 1);
    remove();
    world.Frames(2);
    EXPECT_EQ(Find("TestFullScreenAd"), nullptr);
}

}  // namespace
