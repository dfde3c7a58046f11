// The first network's adapter on the ad network sandbox, adopted by a real ads manager: set-up
// with the child-directed settings, the banner life cycle, the full-screen formats and the
// return-to-app rule, and the faults real SDKs are known for.
#include <chrono>
#include <thread>

#include "ads/adapters/admob/AdmobAdsSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/MainThread.h"
#include "services/adnetwork/SandboxAdNetwork.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/AdRequestLog.h"

namespace Quorvel::Test {
namespace {

using services::AdKind;
using Script = services::SandboxAdNetwork::FormatScript;

// Even with no delay the answers come from the sandbox's own thread, so tests still have to wait
// for them with Pump. A test that needs a fault changes a copy of this script.
Script Quick() {
    Script s;
    s.latencyMs = 0;
    s.autoCloseMs = 0;
    return s;
}

// Joins the fixture's simulated frames to a sandbox SDK that answers from another thread. A test
// scripts the SDK, calls Start, drives the adapter, waits with Pump and then checks flags, events
// and the request log. What must be in place for the first load has to be scripted before Start.
struct AdmobTest : AdsFixture {
    testing_support::TempDir dir;
    std::shared_ptr<services::SandboxAdNetwork> sdk = std::make_shared<services::SandboxAdNetwork>();
    // Both are plain pointers to components owned by their game object, and null until Start has
    // run.
    AdsManager* m = nullptr;
    AdmobAdsSystem* a = nullptr;

    AdmobTest() {
        sdk->initLatencyMs = 0;
        for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded, AdKind::RewardedInterstitial, AdKind::AppOpen})
            sdk->SetScript(k, Quick());
        // A log in the test's own temporary directory, so counts never include lines of another
        // test.
        sdk->SetLogPath(dir / "ads/requests.jsonl");
        services::AdNetworks::Install(sdk);
        // The events are static. Handlers added by a test refer to its local variables, which are
        // gone once its body ends, so the events are emptied here and in the destructor.
        AdmobAdsSystem::events = {};
        // The clock is static too and one test moves it, so each test sets it back to real time
        // first.
        AdmobAdsSystem::utcNow = [] { return std::chrono::system_clock::now(); };
        AdsManager::adapterFactories = {
            {AdNetwork::ADMOB, [](engine::GameObject& g) -> IAdsSystem* { return g.AddComponent<AdmobAdsSystem>(); }}};
        engine::AudioListener::SetHold(false);
    }
    ~AdmobTest() override {
        services::AdNetworks::Reset();
        AdmobAdsSystem::events = {};
        engine::AudioListener::SetHold(false);
    }

    // A manager past its start with the adapter adopted; the SDK is ready unless told otherwise.
    void Start(const std::function<void(AdsManager&)>& configure = {}, bool waitForSdk = true) {
        // The caller's configure runs last and can override any value set here. With the test
        // switch on, requests use the third id of each set, such as "ban-normal".
        m = Started([&](AdsManager& mm) {
            mm.m_avoidNoAdsPhaseForTest = true;  // no play time needed: straight to the normal phase
            mm.m_admobIdsAndroid.m_banner = {"ban-high", "ban-medium", "ban-normal"};
            mm.m_admobIdsAndroid.m_interstitial = {"int-high", "int-medium", "int-normal"};
            mm.m_admobIdsAndroid.m_rewarded = "  rew  ";
            mm.m_admobIdsAndroid.m_rewardedInterstitial = "rewint";
            mm.m_admobIdsAndroid.m_appOpenAd = "open";
            if (configure) configure(mm);
        });
        a = Adapter<AdmobAdsSystem>(m);
        // The ASSERT macros return from the function they stand in, which is why Start returns
        // void and Pump, which returns bool, uses none.
        ASSERT_NE(a, nullptr);
        if (waitForSdk) {
            ASSERT_TRUE(Pump([&] { return a->IsSDKInitialized(); }));
        }
    }
    // Frames with a breath between them, so the sandbox's worker answers as it would in a game.
    // The sandbox answers from its own thread, which a loaded machine (or a sanitizer build) may
    // hold back: waiting goes on past maxFrames until a generous real-time deadline.
    bool Pump(const std::function<bool()>& done, int maxFrames = 600) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waiting ends only when the frames are used up and the 20 seconds are over as well. A
        // condition that never comes true therefore costs the full 20 seconds, and game time runs
        // on during them.
        for (int i = 0; i < maxFrames || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done()) return true;
            Step();
        }
        // One last look, for a condition that the final frame made true.
        return done();
    }
    // For checks that something does not happen: there is no condition to wait for, so a fixed
    // number of frames gives a wrong call the chance to show up.
    void Settle(int frames = 20) {
        for (int i = 0; i < frames; ++i) Step();
    }
    void Step() {
        // The sleep is real time for the worker; the frame that follows moves game time.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        world.Frames(1);
    }
    // Reads the file anew on each call, so a kept result is a snapshot that later events do not
    // change.
    std::vector<testing_support::AdLogLine> Log() const { return testing_support::ReadAdLog(dir / "ads/requests.jsonl"); }
    int Count(const std::string& event, const std::string& format) const { return testing_support::CountAdLog(Log(), event, format); }
    int Lines(const std::string& text) const { return static_cast<int>(std::count(lines.begin(), lines.end(), text)); }
};

// --- Set-up ---

TEST_F(AdmobTest, InitializeReportsEveryFormatNotLoadedStartsTheSdkOnceAndTagsItChildDirected) {
    std::vector<std::pair<AdFormat, bool>> states;
    // Added before Start, because the first reports are sent while the adapter initializes.
    AdmobAdsSystem::events.OnAdStateChanged.Add([&](AdFormat f, bool loaded) { states.push_back({f, loaded}); });
    Start([](AdsManager& mm) { mm.m_useInterstitial = false; }, false);
    a->Initialize();  // a second call waits for the same start
    ASSERT_TRUE(Pump([&] { return a->IsSDKInitialized(); }));
    EXPECT_EQ(sdk->initializeCalls(), 1);
    // Later loads may add more reports, so only the first five are compared, in order.
    // INTERSTITIAL is among them although it is switched off: the first report covers unused
    // formats as well.
    ASSERT_GE(states.size(), 5u);
    const std::vector<std::pair<AdFormat, bool>> first(states.begin(), states.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::pair<AdFormat, bool>>{{AdFormat::BANNER, false}, {AdFormat::INTERSTITIAL, false},
                                                             {AdFormat::REWARDED, false}, {AdFormat::REWARDED_INTERSTITIAL, false},
                                                             {AdFormat::APP_OPEN_AD, false}}));
    // Read back from the SDK rather than from the manager, which shows that the adapter really
    // passed the settings on.
    const auto config = sdk->requestConfiguration();
    EXPECT_EQ(config.tagForChildDirectedTreatment, services::ChildDirectedTag::True);
    EXPECT_EQ(config.maxAdContentRating, services::MaxAdContentRating::G);
    EXPECT_EQ(config.tagForUnderAgeOfConsent, services::ChildDirectedTag::Unspecified) << "outside the regulated region";
    EXPECT_TRUE(sdk->appPauseOnBackground());
    EXPECT_TRUE(Logged("Initializing Google Mobile Ads..."));
    EXPECT_TRUE(Logged("[OnGMAInitializedEvent]: version sandbox-1.0.0"));
    EXPECT_EQ(a->m_rewardedID, "rew") << "surrounding white space removed";
}

TEST_F(AdmobTest, TestAdsUseTheNetworksTestUnitsInEveryPhase) {
    Start([](AdsManager& mm) { mm.m_testAds = true; });
    // A different phase is picked for each format; the single test unit has to stand in every
    // phase's place.
    EXPECT_EQ(a->m_bannerID.m_highCPM, AdmobAdsSystem::m_testAndroidBannerID);
    EXPECT_EQ(a->m_interstitialID.m_mediumCPM, AdmobAdsSystem::m_testAndroidInterstitialID);
    EXPECT_EQ(a->m_appOpenAdID, AdmobAdsSystem::m_testAndroidAppOpenAdID);
}

TEST_F(AdmobTest, RequestsCarryNpaAndTheCollapsibleExtraOnlyAtTopOrBottom) {
    Start();
    struct Case { ::Quorvel::AdmobBannerPosition position; std::string collapsible; };
    for (const Case& c : {Case{::Quorvel::AdmobBannerPosition::BOTTOM, "bottom"}, Case{::Quorvel::AdmobBannerPosition::TOP, "top"},
                          Case{::Quorvel::AdmobBannerPosition::TOP_LEFT, ""}, Case{::Quorvel::AdmobBannerPosition::BOTTOM_RIGHT, ""},
                          Case{::Quorvel::AdmobBannerPosition::CENTER, ""}}) {
        // The builder reads the position from the manager on each call, so no restart is needed
        // between cases.
        m->m_admobBannerPosition = c.position;
        const auto extras = a->RequestBuilder(true).extras;
        // A missing extra is compared as an empty string. Corner and centre positions must leave
        // the key out.
        EXPECT_EQ(extras.count("collapsible") ? extras.at("collapsible") : "", c.collapsible) << static_cast<int>(c.position);
        EXPECT_EQ(extras.at("npa"), "1");
        EXPECT_EQ(a->RequestBuilder(false).extras.count("collapsible"), 0u);
    }
    // The npa extra follows the child-directed setting: "1" while it is on, absent once it is off.
    m->m_tagForChildDirectedTreatment = false;
    EXPECT_EQ(a->RequestBuilder(false).extras.count("npa"), 0u);
}

TEST_F(AdmobTest, BannerHeightsOnA1080By2340PhoneAt440Dpi) {
    // 440 dpi is a density of 440 / 160 = 2.75, so 50 units are 137.5 pixels, and 137.5 / 2340 is
    // about 0.0588 of the screen height.
    EXPECT_NEAR(AdmobAdsSystem::BannerHeightFor(AdmobAdsSystem::BannerSize::STANDARD, false, 440, 2340), 50 * 2.75 / 2340, 1e-6);
    EXPECT_NEAR(AdmobAdsSystem::BannerHeightFor(AdmobAdsSystem::BannerSize::STANDARD, false, 440, 2340), 0.059, 0.001);
    EXPECT_NEAR(AdmobAdsSystem::BannerHeightFor(AdmobAdsSystem::BannerSize::ADAPTIVE, false, 440, 2340), 0.106, 0.001);
    EXPECT_FLOAT_EQ(AdmobAdsSystem::BannerHeightFor(AdmobAdsSystem::BannerSize::ADAPTIVE, false, 640, 1000), 0.15f) << "capped";
    // With the flag set the standard height is 90 units: at 320 dpi that is 180 pixels, or 0.1125
    // of 1600.
    EXPECT_NEAR(AdmobAdsSystem::BannerHeightFor(AdmobAdsSystem::BannerSize::STANDARD, true, 320, 1600), 90 * 2.0 / 1600, 1e-6);
    Start([](AdsManager& mm) { mm.m_admobBannerSize = ::Quorvel::AdmobBannerSize::BANNER; });
    engine::Screen::SetSize(1080, 2340);
    engine::Screen::SetDpi(440);
    EXPECT_NEAR(a->GetBannerHeight(), 0.0588, 0.001);
    m->m_useBanner = false;
    EXPECT_EQ(a->GetBannerHeight(), 0.0f);
    // The screen values are shared by the whole process and must not reach the next test.
    engine::Screen::Reset();
}

// --- Banner ---

TEST_F(AdmobTest, ACollapsibleBannerAskedForBeforeTheSdkIsReadyIsRequestedWhenItIs) {
    // The delay leaves a time in which the banner is asked for too early.
    sdk->initLatencyMs = 200;
    Start({}, false);
    a->ShowBanner(true);
    // The log says cancelled, yet the wish and its collapsible flag are kept: the request goes out
    // by itself once the SDK is ready.
    EXPECT_TRUE(Logged("SDK not initialized. Show banner cancelled"));
    EXPECT_EQ(Count("request", "banner"), 0);
    ASSERT_TRUE(Pump([&] { return a->IsBannerShowing(); }, 3000));
    const auto log = Log();
    ASSERT_EQ(testing_support::CountAdLog(log, "request", "banner"), 1);
    for (const auto& l : log)
        if (l.event == "request" && l.format == "banner") {
            EXPECT_EQ(l.extras.value("collapsible", ""), "bottom");
            EXPECT_EQ(l.id, "ban-normal");
            EXPECT_TRUE(l.raw["childDirected"].get<bool>());
        }
}

TEST_F(AdmobTest, HideThenShowShowsTheSameBannerWithoutANewRequest) {
    Start();
    int shown = 0;
    AdmobAdsSystem::events.OnBannerShown.Add([&] { ++shown; });
    a->ShowBanner(false);
    ASSERT_TRUE(Pump([&] { return a->IsBannerShowing(); }));
    a->HideBanner();
    // Hiding clears the showing record and the wish for a banner, but keeps the loaded ad for the
    // next show.
    EXPECT_FALSE(a->IsBannerShowing());
    EXPECT_FALSE(a->ShouldShowBanner());
    a->ShowBanner(false);
    Settle();
    EXPECT_EQ(Count("request", "banner"), 1);
    // Two shown events against one request: the second show reuses the ad that was hidden.
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(a->IsBannerShowing()) << "the showing record is set only by a load";
    EXPECT_TRUE(Logged("Banner already requested (banner system running). Show banner cancelled"));
}

TEST_F(AdmobTest, AFailedBannerIsDestroyedAndRetriedAfterTheRequestGapAndADestroyCancelsTheWait) {
    Start();
    Script fail = Quick();
    fail.loadError = services::AdError{2, "Network error"};
    sdk->SetScript(AdKind::Banner, fail);
    a->ShowBanner(false);
    ASSERT_TRUE(Pump([&] { return Logged("Banner temporarily DISABLED"); }));
    EXPECT_TRUE(Logged("[Banner.OnFailedToLoadEvent]: Code: 2, Message: Network error"));
    // The failed ad is dropped and the running flag cleared at once, before the retry wait is
    // over.
    EXPECT_EQ(a->m_bannerAd, nullptr);
    EXPECT_FALSE(a->m_isBannerSystemRunning);
    // Changed during the wait, so the retry succeeds.
    sdk->SetScript(AdKind::Banner, Quick());
    // 4.5 seconds are still inside the gap, and the further second below carries the time past it.
    world.runner().Seconds(4.5);
    EXPECT_EQ(Count("request", "banner"), 1) << "still waiting";
    world.runner().Seconds(1);
    ASSERT_TRUE(Pump([&] { return a->IsBannerShowing(); }));
    EXPECT_EQ(Count("request", "banner"), 2);

    // A second failure, then a destroy during the wait: no request follows.
    sdk->SetScript(AdKind::Banner, fail);
    // The banner from the retry is still running, and a new show would be cancelled as already
    // requested.
    a->DestroyBanner();
    a->ShowBanner(false);
    // The log can have the failure before the main thread has handled it, so the flag is awaited
    // too.
    ASSERT_TRUE(Pump([&] { return Count("failed", "banner") == 2 && !a->m_isBannerSystemRunning; }));
    a->DestroyBanner();
    world.runner().Seconds(12);
    // The first failure, the successful retry and the second failure make three. A fourth request
    // would be the retry that the destroy has to cancel.
    EXPECT_EQ(Count("request", "banner"), 3);
    EXPECT_TRUE(Logged("Banner DISABLED"));
}

TEST_F(AdmobTest, TheBannerIdFollowsThePhase) {
    struct Case { std::optional<AdPhase> phase; std::string banner; };
    // An unset phase counts as normal and takes the third id.
    for (const Case& c : {Case{AdPhase::MEDIUM_CPM, "ban-medium"}, Case{AdPhase::HIGH_CPM, "ban-high"}, Case{std::nullopt, "ban-normal"}}) {
        // Logging is switched off while the file is removed. Each case then starts with an empty
        // log, and its own request is the first one counted.
        sdk->SetLogPath("");
        std::filesystem::remove(dir / "ads/requests.jsonl");
        sdk->SetLogPath(dir / "ads/requests.jsonl");
        if (!m) Start([](AdsManager& mm) { mm.m_useInterstitial = false; });
        a->DestroyBanner();
        // Set directly, so neither play time nor a phase step is involved.
        m->m_currentAdPhase = c.phase;
        a->ShowBanner(false);
        ASSERT_TRUE(Pump([&] { return Count("request", "banner") == 1; }));
        for (const auto& l : Log()) {
            if (l.event == "request" && l.format == "banner") {
                EXPECT_EQ(l.id, c.banner);
            }
        }
    }
}

// --- Full-screen formats ---

TEST_F(AdmobTest, AnInterstitialLoadsShowsHoldsTheGameAndStampsTheIntervalOnClose) {
    Start();
    m->m_adsInfo.TimeBetweenFullScreenAds = 30;
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded(); }));
    // One second more than the 30-second interval, without which the show would be refused.
    world.runner().Seconds(31);
    ASSERT_TRUE(a->WillInterstitialBeShown());
    // The 60 ms before the close leave time to see the game held. The script is changed after the
    // load and affects only the show.
    Script slow = Quick();
    slow.autoCloseMs = 60;
    sdk->SetScript(AdKind::Interstitial, slow);
    int closed = 0;
    AdmobAdsSystem::events.OnInterstitialClosed.Add([&] {
        EXPECT_TRUE(engine::MainThread::IsMainThread());
        ++closed;
    });
    a->ShowInterstitialAd();
    EXPECT_TRUE(engine::AudioListener::held()) << "game sound held while the ad covers the game";
    EXPECT_TRUE(a->m_appPausedInternally);
    ASSERT_TRUE(Pump([&] { return closed == 1; }, 2000));
    EXPECT_FALSE(engine::AudioListener::held());
    // Pump tests its condition before each frame, so the time is still that of the frame in which
    // the close arrived.
    EXPECT_FLOAT_EQ(m->m_lastTimeFullScreenAdShown, engine::Time::time());
    // No time has passed of the 30 seconds, so this call is refused and the log keeps its single
    // show.
    a->ShowInterstitialAd();
    EXPECT_TRUE(Logged("Max interstitial interval has not been reached. Show interstitial cancelled"));
    EXPECT_EQ(Count("show", "interstitial"), 1);
}

TEST_F(AdmobTest, AFailedInterstitialIsRetriedInTheFirstFrameMoreThanTheGapAfterItsRequestStarted) {
    Script fail = Quick();
    fail.fill = false;
    sdk->SetScript(AdKind::Interstitial, fail);
    Start();
    ASSERT_TRUE(Pump([&] { return Count("failed", "interstitial") == 1; }));
    // The gap is measured from the start of the request, not from its failure.
    const float started = a->m_lastTimeInterAdRequested;
    while (Count("request", "interstitial") == 1) {
        // Also ends the loop if no retry comes: 0.05 seconds is three frames at 60 a second.
        ASSERT_LE(engine::Time::time() - started, 5.0f + 0.05f) << "late retry";
        world.Frames(1);
    }
    EXPECT_GT(engine::Time::time() - started, 5.0f);
    // The retry belongs to the first frame past 5 seconds, at most 1/60 late; the extra half frame
    // allows for rounding.
    EXPECT_LT(engine::Time::time() - started, 5.0f + 1.5f / 60.0f);
    EXPECT_TRUE(Logged("[Interstitial.OnFailedToLoadEvent]: Code: 3, Message: No fill"));
}

TEST_F(AdmobTest, InterstitialAndAppOpenLoadsAreNeverInFlightTogether) {
    Script silent = Quick();
    silent.neverAnswer = true;
    sdk->SetScript(AdKind::Interstitial, silent);
    Start([](AdsManager& mm) { mm.m_useAppOpenAd = true; });
    // 400 frames are about 6.7 seconds, longer than the five-second gap, so a retry that looked
    // only at the gap would have gone out by now.
    Settle(400);
    EXPECT_EQ(Count("request", "interstitial"), 1) << "a load that never answers is not doubled";
    EXPECT_EQ(Count("request", "app_open"), 0);
    // The open request keeps its place here, and that is what holds back the app-open load.
    EXPECT_EQ(a->m_currentRequest, AdFormat::INTERSTITIAL);
}

TEST_F(AdmobTest, InNoAdsOnlyTheRewardedFormatsAreRequested) {
    Start([](AdsManager& mm) {
        mm.m_useAppOpenAd = mm.m_useRewarded = mm.m_useRewardedInterstitial = true;
        // Start has switched the test phase on before this runs, so it is switched off again.
        mm.m_avoidNoAdsPhaseForTest = false;
        mm.m_adsInfo.TimeNoAds = 100000;
    }, false);
    // Start was told not to wait for the SDK, so that the phase is in place before the test waits
    // for the loads.
    m->m_currentAdPhase = AdPhase::NO_ADS;
    ASSERT_TRUE(Pump([&] { return a->IsSDKInitialized() && a->IsRewardedAdLoaded() && a->IsRewardedInterstitialAdLoaded(); }));
    Settle(100);
    EXPECT_EQ(Count("request", "interstitial"), 0);
    EXPECT_EQ(Count("request", "app_open"), 0);
    // A loaded ad is not requested again while it waits to be shown.
    EXPECT_EQ(Count("request", "rewarded"), 1);
}

TEST_F(AdmobTest, AnAppOpenAdFourHoursOldCountsAsNotLoadedAndIsReplaced) {
    Start([](AdsManager& mm) {
        mm.m_useAppOpenAd = true;
        mm.m_useInterstitial = false;
    });
    ASSERT_TRUE(Pump([&] { return a->IsAppOpenAdLoaded(); }));
    const auto loadedAt = a->m_appOpenAdLoadTime;
    // Exactly four hours, so the limit itself already counts as too old. The load time is captured
    // by value because the static clock outlives this variable.
    AdmobAdsSystem::utcNow = [loadedAt] { return loadedAt + std::chrono::hours(4); };
    EXPECT_FALSE(a->IsAppOpenAdLoaded());
    // Otherwise the return-to-app rule could refuse the show before the age of the ad is looked
    // at.
    a->m_appPausedInternally = false;
    a->ShowAppOpenAd();
    EXPECT_TRUE(Logged("AppOpenAd ad not loaded. Show AppOpenAd cancelled"));
    world.runner().Seconds(6);
    ASSERT_TRUE(Pump([&] { return Count("request", "app_open") == 2; }));
}

TEST_F(AdmobTest, TheReturnAfterLaunchAndTheReturnAfterAnInterstitialSkipTheAppOpenAdOnce) {
    Start([](AdsManager& mm) { mm.m_useAppOpenAd = true; });
    // With no interval, only the return-to-app rule can hold an ad back here.
    m->m_adsInfo.TimeBetweenFullScreenAds = 0;
    // The interstitial loads first; the app-open load follows once it has answered.
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded(); }));
    world.runner().Seconds(6);
    ASSERT_TRUE(Pump([&] { return a->IsAppOpenAdLoaded(); }));

    a->HandleAppStateChanged(true);  // the resume that follows the launch
    EXPECT_EQ(Count("show", "app_open"), 0);
    // The launch flag is used up by the first resume and skips no later one.
    EXPECT_FALSE(a->m_appJustLaunchedPause);

    a->ShowInterstitialAd();
    ASSERT_TRUE(Pump([&] { return !a->m_interstitialShowing; }));
    a->HandleAppStateChanged(false);
    // The interstitial left its own pause mark, which this return uses up; the next return shows
    // the ad.
    a->HandleAppStateChanged(true);
    EXPECT_TRUE(Logged("App paused internally/intentionally. Show AppOpenAd cancelled"));
    EXPECT_EQ(Count("show", "app_open"), 0);
    a->HandleAppStateChanged(true);
    EXPECT_EQ(Count("show", "app_open"), 1);
    ASSERT_TRUE(Pump([&] { return !a->m_appOpenShowing; }));
    EXPECT_EQ(a->m_appOpenAd, nullptr) << "the shown app-open ad is dropped";
    EXPECT_FALSE(m->m_checkForAppOpenAdAtStartup);
}

TEST_F(AdmobTest, ARewardedAdStartsTheIntervalAndAnAppOpenAdDoesNot) {
    Start([](AdsManager& mm) {
        mm.m_useRewarded = mm.m_useAppOpenAd = true;
        mm.m_useInterstitial = false;
    });
    m->m_adsInfo.TimeBetweenFullScreenAds = 30;
    ASSERT_TRUE(Pump([&] { return a->IsRewardedAdLoaded() && a->IsAppOpenAdLoaded(); }));
    // Past the 30-second interval, and far enough from the old stamp for the comparison after the
    // rewarded ad.
    world.runner().Seconds(40);
    const float before = m->m_lastTimeFullScreenAdShown;
    a->m_appPausedInternally = false;
    a->ShowAppOpenAd();
    // The log line and the flag are set on different threads, so both are awaited.
    ASSERT_TRUE(Pump([&] { return Count("close", "app_open") == 1 && !a->m_appOpenShowing; }));
    EXPECT_EQ(m->m_lastTimeFullScreenAdShown, before);

    int rewards = 0;
    AdmobAdsSystem::events.OnRewardEarned.Add([&] { ++rewards; });
    a->ShowRewarded();
    ASSERT_TRUE(Pump([&] { return Count("close", "rewarded") == 1 && !a->m_rewardedShowing; }));
    Settle(5);
    EXPECT_EQ(rewards, 1);
    EXPECT_GT(m->m_lastTimeFullScreenAdShown, before + 30) << "stamped at the close";
    m->m_useInterstitial = true;
    // Six seconds let the interstitial load but are far from the 30 that began at the rewarded
    // close, so a loaded ad is still refused.
    world.runner().Seconds(6);
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded(); }));
    a->ShowInterstitialAd();
    EXPECT_TRUE(Logged("Max interstitial interval has not been reached. Show interstitial cancelled"));
}

// --- The faults real SDKs are known for ---

TEST_F(AdmobTest, CallbacksFromTheWorkerReachTheGameOnTheMainThreadAndDuplicatesCountOnce) {
    Script twice = Quick();
    // The SDK repeats its callbacks; each event must still reach the game once.
    twice.duplicateCallbacks = true;
    sdk->SetScript(AdKind::Interstitial, twice);
    // Listening before the start: on a slow machine the first load can land while Start() is
    // still waiting for the SDK.
    int loaded = 0, closed = 0, paid = 0;
    bool allOnMain = true;
    AdmobAdsSystem::events.OnInterstitialLoaded.Add([&] {
        ++loaded;
        // One call from the worker is enough to turn this false for good.
        allOnMain &= engine::MainThread::IsMainThread();
    });
    AdmobAdsSystem::events.OnInterstitialClosed.Add([&] { ++closed; });
    AdmobAdsSystem::events.OnPaidEvent.Add([&](const AdValue& v, const std::string& adapter) {
        ++paid;
        EXPECT_EQ(v.valueMicros, 2500);
        EXPECT_EQ(adapter, "SandboxNetworkAdapter");
    });
    Start();
    m->m_adsInfo.TimeBetweenFullScreenAds = 0;
    // Waits for at least one, not exactly one; the frames of Settle then give the duplicates time
    // to arrive before the counts are checked.
    ASSERT_TRUE(Pump([&] { return loaded > 0; }));
    Settle();
    a->ShowInterstitialAd();
    ASSERT_TRUE(Pump([&] { return closed > 0; }));
    // Twenty frames are a third of a second, too short for the next load to raise the loaded
    // count.
    Settle();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(allOnMain);
    EXPECT_FALSE(engine::AudioListener::held());
}

TEST_F(AdmobTest, ACloseThatNeverComesGivesTheGameBackAfterTheTimeout) {
    Script lost = Quick();
    lost.closeNeverComes = true;
    sdk->SetScript(AdKind::Interstitial, lost);
    Start();
    a->m_fullScreenCloseTimeoutSeconds = 10;
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded(); }));
    // The test switch sets a one-second interval between full-screen ads, and two seconds are past
    // it.
    world.runner().Seconds(2);
    const float shownAt = engine::Time::time();
    a->ShowInterstitialAd();
    // About one second of the ten, so the ad must still count as showing.
    Settle(60);
    EXPECT_TRUE(engine::AudioListener::held()) << "still held: the close may yet come";
    EXPECT_TRUE(a->m_interstitialShowing);
    // With the second above this makes eleven, past the timeout.
    world.runner().Seconds(10);
    EXPECT_FALSE(engine::AudioListener::held());
    EXPECT_FALSE(a->m_interstitialShowing);
    EXPECT_TRUE(Logged("[Interstitial.OnClosedEvent] did not come in time; the ad is closed by the game"));
    // Within float rounding of the give-up frame, ten seconds after the show.
    EXPECT_GE(m->m_lastTimeFullScreenAdShown, shownAt + 10 - 1e-3f) << "the interval runs from the give-up";
    world.runner().Seconds(6);
    EXPECT_TRUE(Pump([&] { return Count("request", "interstitial") == 2; })) << "the loop loads the next one";
}

TEST_F(AdmobTest, AnErrorOnShowClearsTheShowingFlagAndTheNextAdIsLoaded) {
    Script broken = Quick();
    broken.showError = services::AdError{5, "Ad not ready"};
    sdk->SetScript(AdKind::Interstitial, broken);
    Start();
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded(); }));
    world.runner().Seconds(2);
    a->ShowInterstitialAd();
    // The load itself succeeds and only the show fails. The failure has to undo what the show
    // began, the sound hold included, as no close will follow.
    ASSERT_TRUE(Pump([&] { return !a->m_interstitialShowing; }));
    EXPECT_TRUE(Logged("[Interstitial.OnFailedToShowEvent]: Code: 5, Message: Ad not ready"));
    EXPECT_FALSE(engine::AudioListener::held());
    // Longer than the request gap: the ad that failed to show is not kept, so a second request
    // goes out.
    world.runner().Seconds(6);
    EXPECT_TRUE(Pump([&] { return Count("request", "interstitial") == 2; }));
}

TEST_F(AdmobTest, TheRequestLogHoldsEveryEventWithItsFields) {
    Start([](AdsManager& mm) { mm.m_useRewarded = true; });
    m->m_adsInfo.TimeBetweenFullScreenAds = 0;
    ASSERT_TRUE(Pump([&] { return a->IsInterstitialAdLoaded() && a->IsRewardedAdLoaded(); }));
    a->ShowRewarded();
    ASSERT_TRUE(Pump([&] { return Count("close", "rewarded") == 1; }));
    // Taken right after the close, before the request gap lets a second rewarded request in, so
    // each event is there once.
    const auto log = Log();
    for (const char* e : {"request", "loaded", "show", "paid", "reward", "close"}) EXPECT_EQ(testing_support::CountAdLog(log, e, "rewarded"), 1) << e;
    for (const auto& l : log) {
        EXPECT_EQ(l.network, "admob");
        EXPECT_TRUE(l.raw.contains("time") && l.raw.contains("id") && l.extras.is_object());
        // The field is on request lines and on no others, whatever the format.
        EXPECT_EQ(l.raw.contains("childDirected"), l.event == "request");
    }
}

}  // namespace
}  // namespace Quorvel::Test
