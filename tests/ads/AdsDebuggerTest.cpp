// The debug overlay's log (time stamps, colours, erase), its template as the manager makes it,
// the safe-area panel, the test components and the native-ad menu order.
#include "ads/debugger/AdsDebugger.h"

#include "ads/debugger/AdsDebuggerTemplate.h"
#include "ads/debugger/SafeAreaResizer.h"
#include "ads/native/NativeAdRemoteMenuOrder.h"
#include "ads/test/BannerTests.h"
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// Checks the debug overlay along the path of a log line: a line logged on the manager reaches the
// enabled overlay, gets a time stamp and a colour, and ends up in the text that Shown reads. The
// formatting helpers are tested without a world; the other tests run on AdsFixture's headless one.
// An overlay comes from a template, which has to be registered before Overlay loads it or before
// the manager's first frame. The later tests go the other way, from the overlay's and the test
// components' buttons back to the manager, and on to the native-ad menu order.
TEST(AdsDebuggerTime, TimeStampsTruncateSecondsAndKeepHoursWithinADay) {
    // 3725.4 is 1 x 3600 + 2 x 60 + 5.4, so it shows 01:02:05. The fraction is cut, not rounded:
    // 59.999 must not become 60 and carry into the minutes. 90000 is 86400 + 3600, and the full
    // day drops out.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "00:00:00"},       {9.5, "00:00:09"},         {59.999, "00:00:59"},
        {3725.4, "01:02:05"},  {36000, "10:00:00"},       {86399, "23:59:59"},
        {90000, "01:00:00"},  // a day and an hour
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AdsDebugger::GetTimeString(seconds), text) << seconds;
    // 9 and 10 lie on either side of the point where the leading zero stops.
    EXPECT_EQ(AdsDebugger::TimeInt2String(9), "09");
    EXPECT_EQ(AdsDebugger::TimeInt2String(10), "10");
}

struct DebuggerFixture : AdsFixture {
    AdsDebugger* Overlay() {
        // Registration comes first because the load finds the template by name and its result is
        // dereferenced straight away. The scene name given here is what the overlay's scene button
        // is later checked against.
        RegisterAdsDebuggerTemplate({.testSceneName = "AdsTest"});
        return engine::GameObject::Instantiate(*engine::Resources::LoadTemplate("AdsManagerDebugger"))->GetComponent<AdsDebugger>();
    }
    static const std::string& Shown(AdsDebugger* d) { return d->m_debugTexts->text(); }
};

TEST_F(DebuggerFixture, ManagerMakesTheOverlayWhichLogsEveryLineColouredAndTimeStamped) {
    AdsManager* m = Make([](AdsManager& a) { a.m_enableDebugger = true; });
    // Registering after Make is early enough, because the manager starts only once frames run.
    RegisterAdsDebuggerTemplate();
    world.Frames(3);
    auto overlays = engine::GameObject::FindObjectsOfType<AdsDebugger>();
    ASSERT_EQ(overlays.size(), 1u) << "made at start when the debugger is on";
    AdsDebugger* d = overlays[0];
    EXPECT_EQ(d->gameObject()->scene().buildIndex(), -1) << "kept across scenes";
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(Shown(d).rfind("Dino Museum ", 0), 0u) << "starts with the product and version: " << Shown(d);

    world.Seconds(3.2);
    // No frame runs between reading the clock and logging, so simulated time cannot move on
    // between the expected stamp and the overlay's own.
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    m->Log("Banner loaded", AdLogContext::BANNER, false);
    const std::string expected = "<color=white>[" + AdsDebugger::GetTimeString(now) + "] </color><color=#00FFFF>Banner loaded</color>\n";
    // Only the tail is compared, since the product line and the start-up log stand before it.
    EXPECT_EQ(Shown(d).substr(Shown(d).size() - expected.size()), expected);

    // The last row is a value outside the named contexts; it falls back to the same white as
    // GENERAL.
    const std::vector<std::pair<AdLogContext, std::string>> tags = {
        {AdLogContext::BANNER, "<color=#00FFFF>"},          {AdLogContext::INTERSTITIAL, "<color=#00FF00>"},
        {AdLogContext::REWARDED, "<color=yellow>"},         {AdLogContext::REWARDED_INTERSTITIAL, "<color=#FF7F00>"},
        {AdLogContext::APP_OPEN_AD, "<color=#FF80FF>"},     {AdLogContext::GENERAL, "<color=white>"},
        {static_cast<AdLogContext>(42), "<color=white>"},
    };
    for (const auto& [context, tag] : tags) EXPECT_EQ(AdsDebugger::GetTextColorString(context), tag);

    d->gameObject()->SetActive(false);
    const std::string before = Shown(d);
    m->Log("while hidden", AdLogContext::GENERAL, false);
    EXPECT_EQ(Shown(d), before) << "a disabled overlay does not listen";
}

TEST_F(DebuggerFixture, DebugPrintAppendsOrErasesAndKeepsTheNewestLines) {
    AdsDebugger* d = Overlay();
    d->DebugPrint("one", false);
    d->DebugPrint("two", false);
    EXPECT_EQ(Shown(d), "one\ntwo\n");
    d->DebugPrint("fresh", true);
    EXPECT_EQ(Shown(d), "fresh\n") << "erase leaves only the new line";
    d->m_maxLines = 3;
    for (int i = 0; i < 5; ++i) d->DebugPrint("line " + std::to_string(i), false);
    EXPECT_EQ(Shown(d), "line 2\nline 3\nline 4\n");
    d->ClearDebug();
    EXPECT_EQ(Shown(d), "");
}

TEST_F(DebuggerFixture, LowMemoryAndStallButtonsReachTheManager) {
    // Started goes through Make, which turns m_detectANR off; that is why the ANR button below
    // finds no tracker.
    AdsManager* m = Started();
    AdsDebugger* d = Overlay();
    // One press has two results: a report through host.sendLowMemory, which the fixture records
    // while analyticsThere is true, and the manager's own warning flag.
    d->ForceLowMemory();
    EXPECT_EQ(lowMemorySent.size(), 1u);
    EXPECT_TRUE(m->m_hasLowMemoryWarning);
    d->ANR();  // this run has no stall tracker: the manager says so
    EXPECT_TRUE(Logged("No stall tracker on this run; ForceANR cancelled"));
}

TEST_F(DebuggerFixture, PanelFollowsTheSafeAreaAndAResizerWithoutPanelRemovesItsObject) {
    // Size and insets are set before the overlay exists because the first anchor checks run
    // without a frame in between.
    engine::Screen::SetSize(2000, 1000);
    engine::Screen::SetSafeAreaInsets({100, 0, 50, 40});  // left, top, right, bottom
    AdsDebugger* d = Overlay();
    auto* resizer = d->gameObject()->GetComponentInChildren<SafeAreaResizer>();
    ASSERT_NE(resizer, nullptr);
    auto* panel = resizer->Panel.get();
    // Anchors are fractions of the screen: left 100 / 2000 = 0.05, bottom 40 / 1000 = 0.04, right
    // (2000 - 50) / 2000 = 0.975, and top 1 because that inset is 0.
    EXPECT_FLOAT_EQ(panel->anchorMin().x, 0.05f);
    EXPECT_FLOAT_EQ(panel->anchorMin().y, 0.04f);
    EXPECT_FLOAT_EQ(panel->anchorMax().x, 0.975f);
    EXPECT_FLOAT_EQ(panel->anchorMax().y, 1.0f);
    engine::Screen::SetSafeAreaInsets({});
    world.Frame();
    EXPECT_FLOAT_EQ(panel->anchorMin().x, 0.0f) << "followed on the next frame";
    EXPECT_FLOAT_EQ(panel->anchorMax().x, 1.0f);

    // The error is announced beforehand because it is raised inside AddComponent. The object is
    // gone when that call returns, so the new component's pointer is not kept.
    world.ExpectError("SafeAreaResizer: no panel on Bare");
    engine::GameObject::Create("Bare")->AddComponent<SafeAreaResizer>();
    EXPECT_EQ(engine::GameObject::Find("Bare"), nullptr);
}

TEST_F(DebuggerFixture, BannerButtonsAndSceneButtonReachTheManagerAndTheScenes) {
    // Phases of zero length bring the manager straight to normal ads; in NO_ADS the banner calls
    // would not reach the adapter. The value must be in place before Started, which reads it.
    remote->values["AdSettings"] = R"({"TimeNoAds":0,"TimeHighCPM":0,"TimeMediumCPM":0})";
    Started();
    FirstAdapter::calls.clear();
    auto* tests = engine::GameObject::Create("BannerTests")->AddComponent<BannerTests>();
    tests->ShowBanner();
    tests->HideBanner();
    tests->DestroyBanner();
    EXPECT_EQ(FirstAdapter::calls, (std::vector<std::string>{"ShowBanner(false)", "HideBanner", "DestroyBanner"}));

    bool built = false;
    // The scene's builder sets the flag, so the flag proves that the scene was really loaded and
    // not just asked for.
    engine::BuildSettings::Register({40, "AdsTest", nullptr, [&built](engine::Scene) { built = true; }});
    AdsDebugger* d = Overlay();
    world.Frame();
    auto* go = d->gameObject()->GetComponentInChildren<TestButtonGoToScene>();
    ASSERT_NE(go, nullptr) << "the overlay offers the test scene it was given";
    go->GetComponent<engine::Button>()->onClick.Raise();
    EXPECT_TRUE(world.RunUntil([&] { return built; }, 2));
    EXPECT_NE(engine::GameObject::FindObjectOfType<AdsDebugger>(), nullptr) << "the overlay outlives the scene change";

    auto* nowhere = engine::GameObject::Create("Go")->AddComponent<TestButtonGoToScene>();
    EXPECT_EQ(nowhere->m_sceneToGo, "MainMenu");
    // This test registers no scene of that name, and no expectation follows the call: it shows
    // only that an unknown name returns without a crash.
    nowhere->m_sceneToGo = "Nowhere";
    nowhere->GoToScene();
}

TEST_F(DebuggerFixture, MenuOrderTakesTheRemoteValueThenTheScenesAndOtherwiseStays) {
    struct Case {
        int remote, scene, expectedIndex;
    };
    // -1 means no choice, so the next source is asked: remote 2 beats scene 5, remote -1 gives way
    // to 5, and with both at -1 the element stays at 7. 0 is a real position, not a missing one.
    const std::vector<Case> cases = {{2, 5, 2}, {-1, 5, 5}, {-1, -1, 7}, {0, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("remote " + std::to_string(c.remote) + ", scene " + std::to_string(c.scene));
        remote->values["AdSettings"] = R"({"NativeAdOrder":)" + std::to_string(c.remote) + "}";
        AdsManager* m = Started();
        ASSERT_EQ(m->AdsInfo().NativeAdOrder, c.remote);
        engine::GameObject* menu = engine::GameObject::Create("Menu");
        std::vector<engine::GameObject*> items;
        for (int i = 0; i < 8; ++i) items.push_back(engine::GameObject::Create("Item" + std::to_string(i), menu->transform()));
        // The last of eight items is used, so a move to 0, 2 or 5 shows as a changed index.
        engine::GameObject* element = items[7];
        auto* display = engine::GameObject::Create("NativeAd")->AddComponent<NativeAdDisplay>();
        engine::Template t{"Order", [&](engine::GameObject& g) {
                               auto* o = g.AddComponent<NativeAdRemoteMenuOrder>();
                               o->m_nativeAdDisplay = display;
                               o->m_nativeAdMenuElementGO = element;
                               o->m_menuOrder = c.scene;
                           }};
        engine::GameObject* orderObject = engine::GameObject::Instantiate(t);
        EXPECT_EQ(element->transform()->GetSiblingIndex(), 7) << "nothing moves before the native ad is in";
        display->OnNativeAdInitialized.Raise();
        EXPECT_EQ(element->transform()->GetSiblingIndex(), c.expectedIndex);
        // The order object goes first while the display still lives, so the display can be asked
        // whether a handler was left behind.
        engine::DestroyImmediate(orderObject);
        EXPECT_FALSE(display->OnNativeAdInitialized.HasHandlers()) << "unsubscribed when destroyed";
        engine::DestroyImmediate(display->gameObject());
        engine::DestroyImmediate(menu);
        // A manager left alive would make the next round's manager remove itself as the later one,
        // and that round's remote value would go unread.
        engine::DestroyImmediate(m->gameObject());
    }
}

}  // namespace
}  // namespace Quorvel::Test
