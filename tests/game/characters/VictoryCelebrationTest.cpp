#include <gtest/gtest.h>

#include "game/characters/VictoryCelebration.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine;

// A minigame scene with the hub, the controller, a main camera and an inactive overlay.
struct CelebrationFixture : ::testing::Test {
    testing_support::TestWorld world;
    EventsManager* hub = nullptr;
    MainGame* game = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;
    VictoryCelebration* celebration = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;
    ParticleSystem* confetti = nullptr;
    int opened = 0, closed = 0;

    void SetUp() override {
        hub = GameObject::Create("Hub")->AddComponent<EventsManager>();
        game = GameObject::Create("MainGame")->AddComponent<MainGame>();
        camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
        overlay = GameObject::Create("Celebration");
        canvas = overlay->AddComponent<Canvas>();
        group = overlay->AddComponent<CanvasGroup>();
        celebration = overlay->AddComponent<VictoryCelebration>();
        confetti = GameObject::Create("Confetti", overlay->transform())->AddComponent<ParticleSystem>();
        celebration->victoryScene = group;
        celebration->particles = {confetti};
        overlay->SetActive(false);
        hub->CelebrationOpen.Add([this] { ++opened; });
        hub->CelebrationClosed.Add([this] { ++closed; });
    }
    void Show() {
        overlay->SetActive(true);
        world.Frame();  // the start step runs on the first frame after activation
    }
};

TEST_F(CelebrationFixture, ShowingOpensOnTheMainCameraAndWarmsUpTheNextScene) {
    Show();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(game->warmUps, 1);  // at once, so the next scene loads during the celebration
    EXPECT_EQ(canvas->worldCamera.get(), camera);
    EXPECT_FALSE(celebration->closing);
    EXPECT_EQ(closed, 0);
}

TEST_F(CelebrationFixture, ClosesByItselfAfterAutocloseTimeAndFadesOut) {
    Show();
    world.Seconds(2.4);
    EXPECT_FALSE(celebration->closing);
    EXPECT_TRUE(confetti->isPlaying());

    world.Seconds(0.2);  // past 2.5 s: closing has begun
    EXPECT_TRUE(celebration->closing);
    EXPECT_FALSE(confetti->isPlaying());
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(overlay->activeSelf());

    world.Seconds(1.0);  // the 1 s fade is over
    EXPECT_EQ(closed, 1);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);  // ready to be seen again
    EXPECT_FALSE(overlay->activeSelf());
}

// Closing early enough that the overlay is gone before the auto-close time, and late enough
// that the auto-close fires during the fade.
struct EarlyClose : CelebrationFixture, ::testing::WithParamInterface<double> {};

TEST_P(EarlyClose, ClosesOnceWhateverTheAutoCloseDoesLater) {
    Show();
    world.Seconds(GetParam());
    celebration->NextScene();
    celebration->NextScene();  // a second tap on the overlay
    world.Seconds(5.0);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(celebration->closing);
    EXPECT_FALSE(overlay->activeSelf());
}
INSTANTIATE_TEST_SUITE_P(Times, EarlyClose, ::testing::Values(0.3, 2.0));

TEST_F(CelebrationFixture, ShowsOnlyOnceAndStaysClosed) {
    Show();
    world.Seconds(4.0);
    ASSERT_EQ(closed, 1);

    Show();  // the minigame activates it again
    world.Seconds(5.0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(game->warmUps, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(celebration->closing);
}

TEST_F(CelebrationFixture, WithoutTheControllerItStillOpensAndCloses) {
    DestroyImmediate(game->gameObject());
    Show();
    world.Seconds(4.0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

}  // namespace
