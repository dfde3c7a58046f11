// The mediation adapter on a real ads manager in a Russian-locale run, over the sandbox
// mediation SDK with a scripted latency: set-up, the banner life cycle, the guards of the
// full-screen formats, the interstitial loop and the banner height rule.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/adapters/levelplay/LevelPlayAdsSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "services/mediation/SandboxMediationSdk.h"
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

using services::MediationBannerSize;

// Runs the real adapter against a scripted SDK. Notices and log lines share one list, so a test
// can check what happened and also in which order.
struct LevelPlayFixture : AdsFixture {
    std::shared_ptr<services::SandboxMediationSdk> sdk = std::make_shared<services::SandboxMediationSdk>();
    std::vector<std::string> seen;  // adapter notices and log lines, in order
    AdsManager* manager = nullptr;
    LevelPlayAdsSystem* ads = nullptr;

    LevelPlayFixture() {
        // The Russian region is what makes the manager pick this network, and with it the factory
        // installed below.
        country = "RU";
        // One second of latency leaves a gap between asking and answering, in which the tests can
        // act while the SDK or an ad is not ready.
        sdk->script.latencySeconds = 1.0f;
        services::MediationServices::Install(sdk);
        // The events belong to the class and outlive a fixture, so handlers of an earlier test
        // must be gone before new ones sign up.
        LevelPlayAdsSystem::events = {};
        AdsManager::adapterFactories[AdNetwork::LEVELPLAY] = [](engine::GameObject& g) -> IAdsSystem* {
            return g.AddComponent<LevelPlayAdsSystem>();
        };
        auto& e = LevelPlayAdsSystem::events;
        e.OnLogSent.Add([this](const std::string& text, AdLogContext) { seen.push_back(text); });
        e.OnSDKInitialized.Add([this] { seen.push_back("OnSDKInitialized"); });
        e.OnBannerShown.Add([this] { seen.push_back("OnBannerShown"); });
        e.OnRewardEarned.Add([this] { seen.push_back("OnRewardEarned"); });
        e.OnInterstitialClosed.Add([this] { seen.push_back("OnInterstitialClosed"); });
        // Turns a state change into text, so that format 1 becoming loaded reads "state 1 true".
        e.OnAdStateChanged.Add([this](AdFormat f, bool loaded) {
            seen.push_back("state " + std::to_string(static_cast<int>(f)) + (loaded ? " true" : " false"));
        });
    }
    // The handlers hold a pointer to this fixture. Left in place, they would write into a
    // destroyed object at the next event.
    ~LevelPlayFixture() override { LevelPlayAdsSystem::events = {}; }

    // The manager has adopted the adapter and started it; the SDK has not answered yet.
    void Adopt(const std::function<void(AdsManager&)>& configure = {}) {
        // A failed ASSERT in this helper ends only the helper and not the test that called it.
        manager = Started(configure);
        ads = Adapter<LevelPlayAdsSystem>(manager);
        ASSERT_NE(ads, nullptr);
        ASSERT_FALSE(ads->IsSDKInitialized());
    }
    void Ready() {
        Adopt();
        // The limit of 5 seconds is well above the scripted second, so running out means that the
        // SDK never answered.
        ASSERT_TRUE(world.RunUntil([this] { return ads->IsSDKInitialized(); }, 5));
    }
    bool Saw(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
    // A text that was never seen gives the length of the list, which counts as later than every
    // entry found.
    long Index(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) - seen.begin(); }
    long Count(const std::string& s) const { return std::count(seen.begin(), seen.end(), s); }
};

TEST_F(LevelPlayFixture, InitializeReportsEveryFormatUnloadedAndStartsTheSdkOnceChildDirected) {
    Adopt([](AdsManager& m) { m.m_androidLevelPlayAppKey = "  key-42 \t"; });
    // Taken before any further call, and it needs at least five entries. The states must come
    // ahead of the log lines, so listeners learn that nothing is loaded before anything else
    // happens.
    const std::vector<std::string> firstFive(seen.begin(), seen.begin() + 5);
    EXPECT_EQ(firstFive, (std::vector<std::string>{"state 0 false", "state 1 false", "state 2 false", "state 3 false",
                                                   "state 4 false"}));
    EXPECT_TRUE(Saw("Initializing LevelPlay SDK..."));
    // The blanks and the tab around the configured key are cut off before it reaches the SDK.
    EXPECT_TRUE(Saw("[Init IronSource]: key-42"));
    EXPECT_EQ(sdk->metaData["is_child_directed"], "true");
    EXPECT_EQ(sdk->validations, 1);

    // Neither this call nor the one after the SDK is ready may start it again. A second sign-up of
    // handlers would show as a second OnSDKInitialized.
    ads->Initialize();  // again, while the SDK is still starting
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsSDKInitialized(); }, 5));
    ads->Initialize();  // and once it is ready
    // Gives a repeated notice time to arrive before the counts are checked.
    world.Frames(2);
    EXPECT_EQ(sdk->initCalls, 1);
    EXPECT_EQ(Count("OnSDKInitialized"), 1) << "handlers signed up twice";
}

// A banner asked for before the SDK is ready is requested once it is, after OnSDKInitialized;
// the collapsible flag changes nothing on this network.
class EarlyBanner : public LevelPlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(EarlyBanner, IsRequestedAfterTheSdkReportsReadyWhateverCollapsibleSays) {
    Adopt();
    ads->ShowBanner(GetParam());
    EXPECT_TRUE(Saw("SDK not initialized. Show banner cancelled"));
    // The call is refused, but the wish for a banner is kept. That wish is what makes the adapter
    // request one when the SDK reports ready.
    EXPECT_TRUE(ads->ShouldShowBanner());
    EXPECT_EQ(sdk->bannerLoads, 0);

    ASSERT_TRUE(world.RunUntil([this] { return ads->IsBannerShowing(); }, 5));
    EXPECT_EQ(sdk->bannerLoads, 1);
    // OnSDKInitialized comes first, so its listeners are done before the adapter begins to load
    // ads.
    EXPECT_LT(Index("OnSDKInitialized"), Index("Requesting banner..."));
    EXPECT_LT(Index("[Banner.OnLoadedEvent]"), Index("OnBannerShown"));
    EXPECT_TRUE(sdk->bannerVisible());
    EXPECT_TRUE(ads->m_isBannerSystemRunning);
}
INSTANTIATE_TEST_SUITE_P(Collapsible, EarlyBanner, ::testing::Bool());

TEST_F(LevelPlayFixture, ABannerThatLoadsAfterHideIsHiddenAtOnceAndShownLaterWithoutANewLoad) {
    Ready();
    ads->ShowBanner(false);
    EXPECT_EQ(sdk->bannerLoads, 1);
    // The request is still on its way, as the answer takes a second. Hiding does not cancel it, so
    // the adapter has to check the wish again when the banner arrives.
    ads->HideBanner();
    ASSERT_TRUE(world.RunUntil([this] { return Saw("[Banner.OnLoadedEvent]"); }, 5));
    EXPECT_FALSE(ads->IsBannerShowing());
    EXPECT_FALSE(sdk->bannerVisible());
    // No shown notice may go out for a banner that arrived hidden, or listeners would make room
    // for nothing.
    EXPECT_FALSE(Saw("OnBannerShown"));

    ads->ShowBanner(false);
    EXPECT_TRUE(sdk->bannerVisible());
    // Only the new request is cancelled. The banner that was kept from the first load becomes
    // visible through the same call.
    EXPECT_TRUE(Saw("Banner already requested (banner system running). Show banner cancelled"));
    EXPECT_EQ(sdk->bannerLoads, 1);
}

TEST_F(LevelPlayFixture, AFailedBannerIsRetriedAfterTheRequestIntervalUnlessDestroyedMeanwhile) {
    Ready();
    // Only the first load fails, so the retry is the one that fills.
    sdk->script.bannerFailures = 1;
    ads->ShowBanner(false);
    ASSERT_TRUE(world.RunUntil([this] { return Saw("[Banner.OnFailedToLoadEvent]: No ads to show"); }, 5));
    // Counted from the failure and just short of the retry. The 3 seconds allowed next have to
    // cover the rest of the wait and the second of latency of the new load.
    world.Seconds(4.5);
    EXPECT_EQ(sdk->bannerLoads, 1) << "retried before TimeBetweenAdRequests";
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsBannerShowing(); }, 3));
    EXPECT_EQ(sdk->bannerLoads, 2);

    // A destroy during the wait stops the retry.
    ads->DestroyBanner();
    EXPECT_FALSE(sdk->bannerHeld());
    EXPECT_EQ(seen.back(), "Banner destroyed");
    sdk->script.bannerFailures = 1;
    ads->ShowBanner(false);
    // The same text is already in the list from the first failure, so the test waits for the
    // second one and not merely for its presence.
    ASSERT_TRUE(world.RunUntil([this] { return Count("[Banner.OnFailedToLoadEvent]: No ads to show") == 2; }, 5));
    ads->DestroyBanner();
    // Longer than the whole wait that led to the retry above, so a retry that survived the destroy
    // would have loaded by now. The three loads are the first failure, its retry and this second
    // failure.
    world.Seconds(7);
    EXPECT_EQ(sdk->bannerLoads, 3);
}

TEST_F(LevelPlayFixture, ShowInterstitialWalksItsGuardsInOrder) {
    Adopt([](AdsManager& m) { m.m_useInterstitial = true; });
    ads->ShowInterstitialAd();
    EXPECT_EQ(seen.back(), "LevelPlay SDK not initialized. Show interstitial cancelled");
    EXPECT_FALSE(sdk->fullScreenUp());

    ASSERT_TRUE(world.RunUntil([this] { return ads->IsSDKInitialized(); }, 5));
    // The loop has asked for one at once; until it fills there is nothing to show.
    EXPECT_EQ(sdk->interstitialLoads, 1);
    ads->ShowInterstitialAd();
    EXPECT_EQ(seen.back(), "Interstitial not loaded. Show interstitial cancelled");
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsInterstitialAdLoaded(); }, 5));
    EXPECT_TRUE(ads->WillInterstitialBeShown());

    // The game's own switch is on, so the silence checked below can only come from the ad.
    engine::AudioListener::SetPause(false);
    ads->ShowInterstitialAd();
    EXPECT_EQ(seen.back(), "Interstitial is loaded -> Showing interstitial...");
    EXPECT_TRUE(sdk->fullScreenUp());
    EXPECT_TRUE(engine::AudioSystem::outputPaused()) << "the game plays on under the ad";
    // The game's sound switch, set on under the ad, does not bring the sound back.
    engine::AudioListener::SetPause(false);
    // The ad's pause is held apart from the game's switch. If they were one value, a settings
    // change under the ad would let the game play over it.
    EXPECT_TRUE(engine::AudioSystem::outputPaused());
    ASSERT_TRUE(world.RunUntil([this] { return Saw("OnInterstitialClosed"); }, 5));
    EXPECT_FALSE(engine::AudioSystem::outputPaused());
    // The close sets this time, not the show, so a long ad does not use up the interval.
    EXPECT_NEAR(manager->m_lastTimeFullScreenAdShown, engine::Time::time(), 0.1);
    EXPECT_FALSE(ads->m_interstitialShowing);

    // Loaded again, but inside the full-screen interval.
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsInterstitialAdLoaded(); }, 10));
    EXPECT_FALSE(ads->WillInterstitialBeShown());
    ads->ShowInterstitialAd();
    EXPECT_EQ(seen.back(), "Max interstitial interval has not been reached. Show interstitial cancelled");

    manager->m_useInterstitial = false;
    ads->ShowInterstitialAd();
    // The ad is still inside the interval, yet this message wins, so the enabled check comes
    // before the interval check.
    EXPECT_EQ(seen.back(), "Interstitial is not enabled. Show interstitial cancelled");
}

TEST_F(LevelPlayFixture, TheLoopRetriesAFailedInterstitialOnlyAfterTheRequestInterval) {
    sdk->script.interstitialFailures = 1;
    Adopt([](AdsManager& m) { m.m_useInterstitial = true; });
    ASSERT_TRUE(world.RunUntil([this] { return Saw("[Interstitial.OnFailedToLoadEvent]: code: 509, description: No ads to show"); }, 5));
    // Read now because the retry overwrites it with its own time.
    const float firstRequest = ads->m_lastTimeInterAdRequested;
    // The failure came about 1 second after the request, so this reaches about 4.5 seconds since
    // the request, short of the 5 that must pass.
    world.Seconds(3.5);
    EXPECT_EQ(sdk->interstitialLoads, 1);
    ASSERT_TRUE(world.RunUntil([this] { return sdk->interstitialLoads == 2; }, 3));
    EXPECT_GT(ads->m_lastTimeInterAdRequested - firstRequest, 5.0f);
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsInterstitialAdLoaded(); }, 3));
    // Longer than the request interval, so a loop that did not look at the loaded ad would have
    // made a third request.
    world.Seconds(8);
    EXPECT_EQ(sdk->interstitialLoads, 2) << "a loaded interstitial is not asked for again";
}

TEST_F(LevelPlayFixture, AFailedShowFreesTheInterstitialLoopAndAsksForNothingTwice) {
    Adopt([](AdsManager& m) { m.m_useInterstitial = true; });
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsInterstitialAdLoaded(); }, 5));
    sdk->script.showFails = true;
    ads->ShowInterstitialAd();
    // The flag goes up with the call, before the SDK has reported how the show went. The failure
    // arrives later and must clear it, or the adapter would count an ad as showing for good.
    EXPECT_TRUE(ads->m_interstitialShowing);
    ASSERT_TRUE(world.RunUntil([this] { return !ads->m_interstitialShowing; }, 2));
    EXPECT_TRUE(Saw("[Interstitial.OnAdShowFailedEvent]: code: 520, description: Show failed: the ad could not be presented"));
    EXPECT_FALSE(sdk->fullScreenUp());
    // A failed show has no close, so the failure itself has to bring the sound back.
    EXPECT_FALSE(engine::AudioSystem::outputPaused());
    EXPECT_EQ(sdk->interstitialLoads, 1) << "the ad that failed to show is still loaded";
}

// The SDK loads rewarded ads by itself; a reward is raised only when the ad was watched.
class RewardedClose : public LevelPlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RewardedClose, RaisesOnRewardEarnedOnlyWhenWatched) {
    const bool watched = GetParam();
    // Decides whether the ad counts as watched. Both runs end with the same close, and only the
    // reward differs.
    sdk->script.watchedToEnd = watched;
    Adopt([](AdsManager& m) { m.m_useRewarded = true; });
    ads->ShowRewarded();
    EXPECT_EQ(seen.back(), "LevelPlay SDK not initialized. Show rewarded ad cancelled");
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsRewardedAdLoaded(); }, 5));
    EXPECT_TRUE(Saw("[Rewarded.OnAdAvailable]"));

    ads->ShowRewarded();
    EXPECT_EQ(seen.back(), "Rewarded ad is loaded -> Showing rewarded ad...");
    ASSERT_TRUE(world.RunUntil([this] { return Saw("[Rewarded.OnAdClosedEvent]"); }, 5));
    EXPECT_EQ(Count("OnRewardEarned"), watched ? 1 : 0);
    // A rewarded ad sets the same time as an interstitial, with or without a reward, so the next
    // interstitial keeps its distance from it as well.
    EXPECT_NEAR(manager->m_lastTimeFullScreenAdShown, engine::Time::time(), 0.1);
    // The SDK fills again on its own.
    ASSERT_TRUE(world.RunUntil([this] { return ads->IsRewardedAdLoaded(); }, 5));

    manager->m_useRewarded = false;
    ads->ShowRewarded();
    EXPECT_EQ(seen.back(), "Rewarded ad is not enabled. Show rewarded ad cancelled");
}
INSTANTIATE_TEST_SUITE_P(Watched, RewardedClose, ::testing::Bool());

// The height is points times dpi / 160, divided by the screen height. At 440 dpi the density is
// 2.75, so 90 points are 247.5 pixels, and 247.5 / 2340 is about 0.106. SMART takes 90 points when
// the rounded density times 720 is less than the height, and 50 otherwise.
TEST_F(LevelPlayFixture, BannerHeightFollowsTheSizeAndTheSmartRuleAndIsZeroWithBannersOff) {
    struct Case { MediationBannerSize size; float dpi; int height; float expected; };
    for (const Case& c : {
             Case{MediationBannerSize::SMART, 440, 2340, 2.75f * 90 / 2340},  // 3 × 720 < 2340: 90 points, about 0.106
             Case{MediationBannerSize::SMART, 560, 2340, 3.5f * 50 / 2340},   // 3.5 rounds to 4: 2880 ≥ 2340
             Case{MediationBannerSize::SMART, 400, 2340, 2.5f * 90 / 2340},   // 2.5 rounds to 2: 1440 < 2340
             Case{MediationBannerSize::SMART, 160, 720, 50.0f / 720},         // 720 is not less than 720
             Case{MediationBannerSize::STANDARD, 440, 2340, 2.75f * 50 / 2340},
             Case{MediationBannerSize::LARGE, 440, 2340, 2.75f * 90 / 2340},
             Case{MediationBannerSize::RECTANGLE, 440, 2340, 2.75f * 250 / 2340}}) {
        EXPECT_FLOAT_EQ(LevelPlayAdsSystem::BannerHeight(c.size, c.dpi, c.height), c.expected)
            << static_cast<int>(c.size) << " at " << c.dpi << " dpi";
    }
    EXPECT_NEAR(LevelPlayAdsSystem::BannerHeight(MediationBannerSize::SMART, 440, 2340), 0.106f, 0.0005f);

    Adopt();
    engine::Screen::SetSize(1080, 2340);
    engine::Screen::SetDpi(440);
    // The member takes density and height from the current screen and gives the same share as the
    // static rule did for these numbers.
    EXPECT_NEAR(ads->GetBannerHeight(), 0.106f, 0.0005f);
    manager->m_useBanner = false;
    EXPECT_EQ(ads->GetBannerHeight(), 0.0f);
    ads->ShowBanner(false);
    EXPECT_EQ(seen.back(), "Not using banners. Show banner cancelled");
    // With banners off the wish is not kept, unlike a call made before the SDK is ready, so no
    // banner turns up later.
    EXPECT_FALSE(ads->ShouldShowBanner());
}

TEST_F(LevelPlayFixture, PauseAndResumeReachTheSdk) {
    Ready();
    ads->OnApplicationPause(true);
    EXPECT_TRUE(sdk->paused());
    ads->OnApplicationPause(false);
    EXPECT_FALSE(sdk->paused());
}

}  // namespace
}  // namespace Quorvel::Test
