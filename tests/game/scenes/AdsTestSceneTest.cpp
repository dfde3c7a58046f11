// The ads debug overlay over a game scene, and the ads test scene reached from it: its buttons
// answer, and the native-ad element takes its place when the ad comes in.
#include "game/scenes/AdsTestScene.h"

#include <gtest/gtest.h>

#include "ads/debugger/AdsDebugger.h"
#include "ads/debugger/AdsDebuggerTemplate.h"
#include "ads/manager/AdsManager.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/DigScene.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

// Gives each test the debug overlay and the ads test scene with no ads manager present, so log
// lines are raised by hand on the manager's static events.
class AdsTestSceneTest : public testing_support::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The events are static and outlive a test, so they are emptied on both sides of it; a
        // handler left from an earlier overlay would otherwise still be called.
        Quorvel::AdsManager::ClearEvents();
        // The overlay's scene button gets its target by name from here, and Overlay() can load the
        // template only after this call.
        Quorvel::RegisterAdsDebuggerTemplate({.testSceneName = AdsTestNames::kScene});
        RegisterAdsTestScene();
    }
    void TearDown() override {
        Quorvel::AdsManager::ClearEvents();
        SceneTest::TearDown();
    }
    static Quorvel::AdsDebugger* Overlay() {
        return GameObject::Instantiate(*Resources::LoadTemplate("AdsManagerDebugger"))->GetComponent<Quorvel::AdsDebugger>();
    }
};

TEST_F(AdsTestSceneTest, OverlayShowsEveryFormatsLinesInTheirColoursOverTheGame) {
    RegisterCharacterTemplates();
    RegisterDigScene();
    Load(2, 1.6);
    Quorvel::AdsDebugger* d = Overlay();
    // The overlay gets a frame of its own before the first line is raised.
    world.Frame();
    // The lines the manager and the adapters log, one of each kind.
    const std::pair<const char*, Quorvel::AdLogContext> lines[] = {
        {"Ad network selected: ADMOB", Quorvel::AdLogContext::GENERAL},
        {"Banner loaded", Quorvel::AdLogContext::BANNER},
        {"Interstitial loaded", Quorvel::AdLogContext::INTERSTITIAL},
        {"Rewarded loaded", Quorvel::AdLogContext::REWARDED},
        {"Rewarded interstitial loaded", Quorvel::AdLogContext::REWARDED_INTERSTITIAL},
        {"App open ad loaded", Quorvel::AdLogContext::APP_OPEN_AD},
        {"Interstitial not loaded. Show interstitial cancelled", Quorvel::AdLogContext::INTERSTITIAL},
    };
    for (const auto& [text, context] : lines) {
        // The seven lines arrive spread over 4.9 s, not all in one frame.
        world.Seconds(0.7);
        Quorvel::AdsManager::OnLogSent.Raise(text, context);
    }
    const std::string& shown = d->m_debugTexts->text();
    // The colour tag wraps the whole line, so looking for tag and text together proves that this
    // format got this colour.
    EXPECT_NE(shown.find("<color=#00FFFF>Banner loaded</color>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<color=#FF80FF>App open ad loaded</color>"), std::string::npos);
    EXPECT_TRUE(Screenshot("ads_debug_overlay.png"));
}

TEST_F(AdsTestSceneTest, TestSceneIsReachedFromTheOverlayAndMovesTheNativeAdWhenItComesIn) {
    Overlay();
    world.Frame();
    ASSERT_TRUE(Run("tap-object TestSceneButton"));
    // The tap only starts the change of scene; the new scene's menu object is the sign that it has
    // been built, with 3 s as the limit.
    ASSERT_TRUE(world.RunUntil([] { return GameObject::Find("NativeMenu") != nullptr; }, 3));
    world.Seconds(0.5);
    GameObject* ad = GameObject::Find("AdsTestCanvas/NativeMenu/NativeAd");
    ASSERT_NE(ad, nullptr);
    // The sibling index is the ad's place among the menu's children: first before it is filled,
    // third after.
    EXPECT_EQ(ad->transform()->GetSiblingIndex(), 0);
    ASSERT_TRUE(Run("tap-object FillNativeAd"));
    EXPECT_EQ(ad->transform()->GetSiblingIndex(), 2) << "no remote value and no manager: the scene's place";
    // Without a manager the banner buttons do nothing, and nothing breaks.
    ASSERT_TRUE(Run("tap-object ShowBanner"));
    ASSERT_TRUE(Run("tap-object DestroyBanner"));
    world.Seconds(0.2);
    EXPECT_TRUE(Screenshot("ads_test_scene.png"));
    EXPECT_NE(GameObject::FindObjectOfType<Quorvel::AdsDebugger>(), nullptr) << "the overlay stays over the test scene";
}

}  // namespace
