#include <gtest/gtest.h>

#include "game/characters/VictoryCelebration.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/shell/MainGame.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

using namespace engine;

// The excavation, reached through the shell's scene flow, with an inactive overlay in it.
struct CelebrationFixture : shell_test::ShellTest {
    EventsManager* hub = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;
    VictoryCelebration* celebration = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;
    ParticleSystem* confetti = nullptr;
    int opened = 0, closed = 0;

    void SetUp() override {
        ShellTest::SetUp();
        Tweens::Init();
        LoadAndWait(static_cast<int>(MainGame::Levels::DigGame));
        hub = EventsManager::Instance.get();
        camera = GameObject::Find("Main Camera")->GetOrAddComponent<Camera>();
        overlay = GameObject::Create("Celebration");
        canvas = overlay->AddComponent<Canvas>();
        group = overlay->AddComponent<CanvasGroup>();
        celebration = overlay->AddComponent<VictoryCelebration>();
        confetti = GameObject::Create("Confetti", overlay->transform())->AddComponent<ParticleSystem>();
        celebration->victoryScene = group;
        confetti->settings.playOnAwake = true;
        confetti->settings.looping = true;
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
    LogCapture log;
    Show();
    EXPECT_EQ(opened, 1);
    world.Frame();  // the warm-up waits one frame, then loads the next minigame held back
    EXPECT_TRUE(log.Contains("CurrentScene: 2"));
    EXPECT_EQ(canvas->worldCamera(), camera);
    EXPECT_FALSE(celebration->closing);
    EXPECT_EQ(closed, 0);
}

TEST_F(CelebrationFixture, ClosesByItselfAfterAutocloseTimeAndFadesOut) {
    Show();
    world.Seconds(2.4);
    EXPECT_FALSE(celebration->closing);
    EXPECT_TRUE(confetti->isEmitting());

    world.Seconds(0.2);  // past 2.5 s: closing has begun
    EXPECT_TRUE(celebration->closing);
    EXPECT_FALSE(confetti->isEmitting());  // what has flown keeps falling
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

    LogCapture log;
    Show();  // the minigame activates it again
    world.Seconds(5.0);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(log.Contains("CurrentScene"));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(celebration->closing);
}

// The fade's faint tail is not drawn: each picture stops once it is too faint to see, the soft
// wash well before the full-strength ones, and all are back on once the overlay has closed.
TEST_F(CelebrationFixture, FadingPicturesStopBeingDrawnOnceTooFaintAndComeBackAfter) {
    auto* wash = GameObject::Create("Wash", overlay->transform())->AddComponent<Image>();
    wash->SetColor({1, 1, 1, 0.28f});
    auto* star = GameObject::Create("Star", overlay->transform())->AddComponent<Image>();
    Show();
    celebration->NextScene();
    bool washAlone = false, starOff = false;
    for (int i = 0; i < 120; ++i) {
        world.Frame();
        if (!overlay->activeSelf()) break;
        const float a = group->alpha();
        if (a > 0.1f) {
            EXPECT_TRUE(wash->enabled() && star->enabled()) << "alpha " << a;
        }
        if (!wash->enabled()) {
            EXPECT_LT(a * 0.28f, 0.03f);
        }
        if (!star->enabled()) {
            EXPECT_LT(a, 0.03f);
        }
        washAlone |= !wash->enabled() && star->enabled();
        starOff |= !star->enabled();
    }
    EXPECT_TRUE(washAlone);
    EXPECT_TRUE(starOff);
    ASSERT_FALSE(overlay->activeSelf());
    EXPECT_TRUE(wash->enabled());
    EXPECT_TRUE(star->enabled());
}

TEST_F(CelebrationFixture, WithoutTheControllerItStillOpensAndCloses) {
    DestroyImmediate(mg());
    Show();
    world.Seconds(4.0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

}  // namespace
