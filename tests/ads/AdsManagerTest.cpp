// The manager's start-up, its gates and banner control, driven with test adapters.
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

using Calls = std::vector<std::string>;

TEST_F(AdsFixture, ASecondManagerRemovesItselfAndTheFirstKeepsRunning) {
    AdsManager* first = Make();
    engine::GameObject* laterObject = engine::GameObject::Create("LaterScene");
    (void)laterObject->AddComponent<AdsManager>();  // gone at once: the pointer is not used
    // No frame runs before these checks: the later manager is refused inside AddComponent, and
    // Instance stays on the first.
    EXPECT_EQ(AdsManager::Instance.get(), first);
    EXPECT_EQ(laterObject->GetComponent<AdsManager>(), nullptr) << "the later manager takes itself off";
    ASSERT_TRUE(world.RunUntil([first] { return first->IsAdNetworkSelected(); }));
    // Each start-up logs this line once, so a count of 1 shows that the refused manager did not
    // start a second run.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Checking Firebase availability"), 1);
}

TEST_F(AdsFixture, RemoteWaitEndsAtOnceWhenReadyAndAfterTenSecondsWhenNot) {
    std::vector<std::pair<std::string, float>> timed;
    // Added before Started, so that the start-up lines are caught with the game time at which they
    // were sent.
    AdsManager::OnLogSent.Add([&](const std::string& t, AdLogContext) { timed.push_back({t, engine::Time::time()}); });
    // Finds the first match, which is why the list has to be emptied before the second run logs
    // the same lines.
    auto timeOf = [&](const std::string& line) {
        for (auto& [t, at] : timed)
            if (t == line) return at;
        return -1.0f;
    };
    Started();
    EXPECT_EQ(timeOf("Retrieving AdsInfo"), timeOf("Checking Firebase availability")) << "no 0.5 s delay when already ready";

    // A second run in which the remote values never come: the settings are read after 10 s.
    AdsManager::Instance->gameObject()->SetActive(false);
    // The old manager must be gone before Make, or the new one would remove itself and never read
    // its settings.
    engine::DestroyImmediate(AdsManager::Instance->gameObject());
    timed.clear();
    remoteReady = false;
    AdsManager* m = Make();
    ASSERT_TRUE(world.RunUntil([m] { return m->m_adsInfoRetrieved; }, 15));
    const float waited = timeOf("Retrieving AdsInfo") - timeOf("Checking Firebase availability");
    EXPECT_GE(waited, 10.0f);
    // The wait is polled in steps of 0.5 s, so it may pass the 10 s limit by one step and a little
    // frame time.
    EXPECT_LT(waited, 10.6f);
}

TEST_F(AdsFixture, StartUpChoosesTheFirstNetworkOutsideRussiaAndStartsItsSdkOnce) {
    std::vector<std::optional<AdNetwork>> selected;
    AdsManager::OnAdNetworkSelected.Add([&](std::optional<AdNetwork> n) { selected.push_back(n); });
    AdsManager* m = Started();
    // Exactly one notice: the choice is made once and not announced again in later frames.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], AdNetwork::ADMOB);
    EXPECT_EQ(m->GetSelectedAdNetwork(), AdNetwork::ADMOB);
    EXPECT_TRUE(m->IsConsentProcessCompleted());
    // The whole list is compared, so this also shows that start-up asks for no ad by itself.
    EXPECT_EQ(FirstAdapter::calls, Calls{"Initialize"});
    // A time before zero makes the gap since the last full-screen ad look long past: at time 0 it
    // is already 0 - (-30) = 30 seconds.
    EXPECT_EQ(m->m_lastTimeFullScreenAdShown, -30.0f) << "the first interstitial is not held back";
    EXPECT_EQ(m->CurrentAdPhase(), AdPhase::NO_ADS) << "a new player starts without ads";
    // The fixture's 3072 MB is 3 x 1024, thus 3 GB, which lies above the 2 GB limit and counts as
    // high-end.
    EXPECT_TRUE(Logged("Device memory: 3 GB"));
    EXPECT_TRUE(Logged("High-end device (Limit: 2GB)"));
}

TEST_F(AdsFixture, BannerIsRememberedAndReplayedWhenTheSdkIsReadyUnlessHiddenFirst) {
    // Phases of zero length take NO_ADS out of the way, so that only the SDK's readiness is
    // tested.
    remote->values["AdSettings"] = R"({"TimeNoAds":0,"TimeHighCPM":0,"TimeMediumCPM":0})";
    AdsManager* m = Started();
    ASSERT_EQ(m->CurrentAdPhase(), AdPhase::NORMAL_CPM);
    auto* a = Adapter<FirstAdapter>(m);
    FirstAdapter::calls.clear();

    m->ShowBanner(false);
    EXPECT_EQ(FirstAdapter::calls, Calls{"ShowBanner(false)"}) << "the adapter decides while its SDK starts";
    // The first entry came from the direct call; the second comes from the manager, which repeats
    // the request kept in m_currentBanner when the SDK reports ready.
    FirstAdapter::ReadyNow(a);
    EXPECT_EQ(FirstAdapter::calls, (Calls{"ShowBanner(false)", "ShowBanner(false)"})) << "replayed on SDK ready";

    FirstAdapter::calls.clear();
    // Hiding does two things: it passes the call on and resets the kept request to NONE. Without
    // the reset the next ready notice would bring the hidden banner back.
    m->HideBanner();
    EXPECT_EQ(m->m_currentBanner, BannerType::NONE);
    FirstAdapter::ReadyNow(a);
    EXPECT_EQ(FirstAdapter::calls, Calls{"HideBanner"}) << "a forgotten request is not replayed";
}

TEST_F(AdsFixture, MediationNetworkIsAlwaysAskedForANonCollapsibleBanner) {
    // Set before Started, because the network is chosen from the country during start-up.
    country = "RU";
    AdsManager* m = Started();
    ASSERT_EQ(m->GetSelectedAdNetwork(), AdNetwork::LEVELPLAY);
    EXPECT_FALSE(m->CurrentAdPhase().has_value()) << "no phases in RUSSIA";
    MediationAdapter::calls.clear();
    m->ShowBanner(true);
    // The request is kept as it was asked for; it is turned into a plain banner only on its way to
    // the adapter.
    EXPECT_EQ(m->m_currentBanner, BannerType::COLLAPSIBLE);
    MediationAdapter::ReadyNow(Adapter<MediationAdapter>(m));
    MediationAdapter::ReadyNow(Adapter<MediationAdapter>(m));
    // One direct call and two replays make three entries, each with false although COLLAPSIBLE is
    // remembered.
    EXPECT_EQ(MediationAdapter::calls, (Calls{"ShowBanner(false)", "ShowBanner(false)", "ShowBanner(false)"}));
    // No phase gate without phases: every interstitial request goes on to the adapter.
    m->ShowInterstitialAd();
    m->ShowInterstitialAd();
    // Counted rather than compared as a list, since the banner calls are still in it.
    EXPECT_EQ(std::count(MediationAdapter::calls.begin(), MediationAdapter::calls.end(), "ShowInterstitialAd"), 2);
}

TEST_F(AdsFixture, NoAdsPhaseHoldsBannerAndInterstitialUntilHighCpm) {
    remote->values["AdSettings"] = R"({"TimeNoAds":20})";
    AdsManager* m = Started();
    ASSERT_EQ(m->CurrentAdPhase(), AdPhase::NO_ADS);
    FirstAdapter::calls.clear();
    m->ShowBanner(false);
    m->ShowInterstitialAd();
    // The adapter itself reports a loaded interstitial, so both answers of false come from the
    // phase gate.
    EXPECT_FALSE(m->IsInterstitialAdLoaded());
    EXPECT_FALSE(m->WillInterstitialBeShown());
    EXPECT_TRUE(m->IsRewardedAdLoaded()) << "rewarded formats are not gated";
    EXPECT_TRUE(FirstAdapter::calls.empty());

    std::vector<std::optional<AdPhase>> phases;
    // Added after start-up, so the list holds only the change to come and not the first NO_ADS
    // phase.
    AdsManager::OnAdPhaseChanged.Add([&](std::optional<AdPhase> p) { phases.push_back(p); });
    // Half a second beyond the 20 s of NO_ADS lets the change happen, and the exact comparison
    // below shows that only one phase was entered.
    world.Seconds(20.5);
    ASSERT_EQ(phases, (std::vector<std::optional<AdPhase>>{AdPhase::HIGH_CPM}));
    EXPECT_EQ(FirstAdapter::calls, Calls{"ShowBanner(false)"}) << "the remembered banner shows without a new call";
    EXPECT_TRUE(m->IsInterstitialAdLoaded());
    m->ShowInterstitialAd();
    EXPECT_EQ(FirstAdapter::calls.back(), "ShowInterstitialAd");
}

TEST_F(AdsFixture, HideAndDestroyForgetTheRequestEvenInNoAds) {
    // The phase outlasts the test, so both requests are made and withdrawn while the adapter is
    // kept out.
    remote->values["AdSettings"] = R"({"TimeNoAds":1000})";
    AdsManager* m = Started();
    FirstAdapter::calls.clear();
    m->ShowBanner(true);
    m->DestroyBanner();
    // If the request were dropped only together with an adapter call, it would survive here and
    // the banner would appear once NO_ADS ends.
    EXPECT_EQ(m->m_currentBanner, BannerType::NONE);
    m->ShowBanner(false);
    m->HideBanner();
    EXPECT_EQ(m->m_currentBanner, BannerType::NONE);
    EXPECT_TRUE(FirstAdapter::calls.empty()) << "NO_ADS keeps the adapter out of it";
}

TEST_F(AdsFixture, RewardGoesToTheStoredCallbackOrToTheEventNeverBoth) {
    AdsManager* m = Started();
    int callbackCalls = 0, eventCalls = 0;
    AdsManager::OnRewardEarned.Add([&] { ++eventCalls; });
    // The callback is stored until the next ShowRewarded call, so two rewards raise callbackCalls
    // to 2 and leave the event untouched.
    m->ShowRewarded([&] { ++callbackCalls; });
    FirstAdapter::events.OnRewardEarned.Raise();
    FirstAdapter::events.OnRewardEarned.Raise();  // not cleared after use
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(eventCalls, 0);
    // Asking without a callback replaces the stored one with none, and the next reward goes to the
    // event: the counts are now 2 and 1.
    m->ShowRewarded();
    FirstAdapter::events.OnRewardEarned.Raise();
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(eventCalls, 1);
    // The callback form of the rewarded interstitial asks for the rewarded format.
    FirstAdapter::calls.clear();
    m->ShowRewardedInterstitial([&] { ++callbackCalls; });
    EXPECT_EQ(FirstAdapter::calls, Calls{"ShowRewarded"});
}

TEST_F(AdsFixture, AdapterNoticesAreReRaisedAndDroppedWhenTheManagerIsDisabled) {
    AdsManager* m = Started();
    int loaded = 0;
    std::vector<std::pair<AdFormat, bool>> states;
    AdsManager::OnInterstitialLoaded.Add([&] { ++loaded; });
    AdsManager::OnAdStateChanged.Add([&](AdFormat f, bool l) { states.push_back({f, l}); });
    // Raised on the adapter's events and counted on the manager's, so each notice has to pass
    // through the manager.
    FirstAdapter::events.OnInterstitialLoaded.Raise();
    FirstAdapter::events.OnAdStateChanged.Raise(AdFormat::BANNER, true);
    FirstAdapter::events.OnLogSent.Raise("Interstitial not loaded. Show interstitial cancelled", AdLogContext::INTERSTITIAL);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(states, (std::vector<std::pair<AdFormat, bool>>{{AdFormat::BANNER, true}}));
    EXPECT_TRUE(Logged("Interstitial not loaded. Show interstitial cancelled"));
    // Disabling takes the manager's handlers off the adapter, and enabling does not put them back:
    // a manager that was disabled once no longer passes on these notices.
    m->SetEnabled(false);
    m->SetEnabled(true);
    FirstAdapter::events.OnInterstitialLoaded.Raise();
    EXPECT_EQ(loaded, 1) << "not added again on a later enable";
}

TEST_F(AdsFixture, FormatSwitchesAnswerIsUsingAdFormatAndOutOfRangeIsTheBannerSwitch) {
    AdsManager* m = Make([](AdsManager& a) {
        a.m_useBanner = true;
        a.m_useInterstitial = false;
        a.m_useRewarded = true;
    });
    // No frame has run, so the answers come from the switches alone and do not depend on start-up
    // or an adapter.
    EXPECT_TRUE(m->IsUsingAdFormat(AdFormat::BANNER));
    EXPECT_FALSE(m->IsUsingAdFormat(AdFormat::INTERSTITIAL));
    EXPECT_TRUE(m->IsUsingAdFormat(AdFormat::REWARDED));
    EXPECT_FALSE(m->IsUsingAdFormat(AdFormat::APP_OPEN_AD));
    EXPECT_TRUE(m->IsUsingAdFormat(static_cast<AdFormat>(42)));
    // Switching the banner off shows that the fallback reads the switch and is not a fixed true;
    // -1 covers the range below the enum as 42 does above it.
    m->m_useBanner = false;
    EXPECT_FALSE(m->IsUsingAdFormat(static_cast<AdFormat>(-1)));
}

TEST(AdsManagerIsTablet, RatioBelowTwoAndDiagonalAboveSixAndAHalfInches) {
    // The diagonal in pixels divided by the dpi gives inches: sqrt(1920² + 1200²) is about 2264,
    // and 2264 / 320 is about 7.08. Both conditions must hold: 2400 x 1080 at 100 dpi is about 26
    // inches but has a ratio of 2.22, while 1280 x 800 has a low ratio but too short a diagonal.
    EXPECT_TRUE(AdsManager::IsTablet(1920, 1200, 320));   // 1.6, about 7.08 in
    EXPECT_TRUE(AdsManager::IsTablet(1200, 1920, 320));   // either orientation
    EXPECT_FALSE(AdsManager::IsTablet(2400, 1080, 320));  // 2.22: a phone
    EXPECT_FALSE(AdsManager::IsTablet(2400, 1080, 100));  // however large
    EXPECT_FALSE(AdsManager::IsTablet(1280, 800, 320));   // 1.6 but 4.7 in
}

TEST_F(AdsFixture, WithoutAnAdapterEveryOperationAnswersAsWithoutAdapter) {
    // Must come after the fixture's constructor, which fills the factories, and before the manager
    // looks for one.
    AdsManager::adapterFactories.clear();
    AdsManager* m = Started();
    // Selected means that the decision is over, not that there is an adapter. Code that waits for
    // it therefore does not hang in a session without ads.
    EXPECT_TRUE(m->IsAdNetworkSelected());
    EXPECT_TRUE(Logged("AdsSystem could not be created, Ads will not be shown this session"));
    m->ShowBanner(false);
    m->ShowInterstitialAd();
    m->ShowRewarded();
    EXPECT_EQ(m->m_currentBanner, BannerType::NORMAL) << "still remembered";
    EXPECT_FALSE(m->IsSDKInitialized());
    // Without an adapter there is no network to name, even though the selection counts as done.
    EXPECT_FALSE(m->GetSelectedAdNetwork().has_value());
    EXPECT_EQ(m->GetBannerHeight(), 0.0f);
}

}  // namespace
}  // namespace Quorvel::Test
