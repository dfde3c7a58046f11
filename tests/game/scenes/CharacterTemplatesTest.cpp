/*
 * Builds the guide, the victory celebration and the unlock card from their registered templates
 * and plays them through as a minigame would. The fixture registers the templates on top of the
 * shell's scene flow, and each test makes its own instance by name. The tests check both the
 * wiring, meaning the references a template must fill in, and the behaviour over time, by running
 * the world for longer than a move or fade lasts. The celebration and the card start inactive, so
 * a test activates them before using them.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/Tiny.h"
#include "game/characters/VictoryCelebration.h"
#include "game/scenes/CharacterTemplates.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

using namespace engine;

// The templates as the minigame scenes get them, inside the shell's scene flow.
struct CharacterTemplates : shell_test::ShellTest {
    void SetUp() override {
        ShellTest::SetUp();
        RegisterCharacterTemplates();
    }
    // A missing template is recorded as a failure here and gives null, so callers assert on the
    // result before they use it.
    static GameObject* Make(const char* name, Transform* parent = nullptr) {
        const Template* t = Resources::LoadTemplate(name);
        EXPECT_NE(t, nullptr) << name;
        return t ? GameObject::Instantiate(*t, parent) : nullptr;
    }
};

TEST_F(CharacterTemplates, GuideCheersAndEveryMoveEndsBackAtRest) {
    GameObject* g = Make("Tiny");
    ASSERT_NE(g, nullptr);
    auto* tiny = g->GetComponent<Tiny>();
    ASSERT_NE(tiny, nullptr);
    ASSERT_TRUE(tiny->_Animator);
    for (const char* state : {"in", "out", "happy", "celebration"})
        EXPECT_NE(tiny->_Animator->controller()->FindState(state), nullptr) << state;
    EXPECT_EQ(tiny->happyClips.size(), 3u);
    for (auto& clip : tiny->happyClips) EXPECT_GT(clip->length(), 0.0f);

    Transform* hop = g->transform()->Find("Hop");
    ASSERT_NE(hop, nullptr);
    tiny->In();
    world.Seconds(1.2);
    tiny->Happy();
    // Twelve frames in, the hop is still under way; the rest pose is checked only after the last
    // move.
    world.Frames(12);
    EXPECT_GT(hop->localPosition().y, 0.05f);  // in the air
    world.Seconds(1.0);
    tiny->Celebration();
    world.Seconds(2.3);
    tiny->Out();
    world.Seconds(1.5);
    EXPECT_EQ(tiny->_Animator->currentState(), "idle");
    // The moves act on the Hop child, and leftover offset or scale would add up over repeated
    // moves.
    EXPECT_NEAR(hop->localPosition().y, 0, 1e-4);
    EXPECT_NEAR(hop->localScale().x, 1, 1e-4);
    EXPECT_EQ(g->transform()->position(), Vector3(0, 0, 0));  // the minigames own the root
}

TEST_F(CharacterTemplates, CelebrationPlaysItsEffectsAndATapEndsIt) {
    GameObject* g = Make("VictoryCelebration");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->activeSelf());  // hidden until the minigame is won
    auto* celebration = g->GetComponent<VictoryCelebration>();
    ASSERT_NE(celebration, nullptr);
    ASSERT_TRUE(celebration->victoryScene);
    ASSERT_EQ(celebration->particles.size(), 9u);

    int closed = 0;
    EventsManager::Instance->CelebrationClosed.Add([&closed] { ++closed; });
    g->SetActive(true);
    world.Frame();
    for (auto& p : celebration->particles) EXPECT_TRUE(p->isPlaying());

    GameObject* wash = g->transform()->Find("Wash")->gameObject();
    wash->GetComponent<Button>()->onClick.Raise();
    EXPECT_TRUE(celebration->closing);
    // Closing stops new particles at once, while the object itself stays active until the fade is
    // over.
    for (auto& p : celebration->particles) EXPECT_FALSE(p->isEmitting());
    world.Seconds(1.1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(g->activeSelf());
}

TEST_F(CharacterTemplates, CardIsWiredToItsButtonsAndStartsSeeThrough) {
    GameObject* g = Make("CanvasUnlock");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->activeSelf());  // hidden until the dinosaur has eaten
    g->SetActive(true);
    auto* card = g->GetComponent<CanvasUnlock>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->DinoImagePlaceholder);
    ASSERT_TRUE(card->DinoName);
    ASSERT_TRUE(card->_AudioSource);
    ASSERT_TRUE(card->veil);
    EXPECT_EQ(card->veil->color().a, 0.0f);
    EXPECT_FALSE(card->veil->raycastTarget);  // never in the way of the buttons

    auto button = [g](const char* name) { return g->transform()->Find(name)->gameObject()->GetComponent<Button>(); };
    button("PlayAgainButton")->onClick.Raise();
    EXPECT_TRUE(mg()->transitioning);
    button("MuseumButton")->onClick.Raise();  // the card has been used: its way stands
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 0);
    card->Init(nullptr, {}, "Rex", nullptr);  // a fresh card
    // The expected error has to be announced before the click that logs it. The null species
    // leaves the card without a picture, yet the button must still lead on.
    world.ExpectError("no unlock picture template");
    button("MuseumButton")->onClick.Raise();
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 1);
}

}  // namespace
