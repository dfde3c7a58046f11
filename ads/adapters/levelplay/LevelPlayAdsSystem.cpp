/*
 * Turns ad requests into mediation SDK calls and SDK notices into class-level events. Initialize
 * reads the settings, subscribes to the SDK and starts it; requests and shows are refused until
 * OnInitialized sets the ready flag. From then on Update keeps an interstitial loading, while
 * banners are loaded on demand and retried by a coroutine after a failure. A wish to show a banner
 * is kept apart from its load state, so it can be made before the SDK is ready or while a load is
 * under way. OnDestroy undoes the subscriptions.
 */
#include "ads/adapters/levelplay/LevelPlayAdsSystem.h"

#include <cmath>

#include "ads/manager/AdsManager.h"
#include "engine/core/Strings.h"

namespace Quorvel {
namespace {

using engine::Trim;

constexpr const char* kNotInitialized = "LevelPlay SDK not initialized. ";

// A setting other than the three fixed sizes falls through to SMART, whose height depends on the
// screen.
services::MediationBannerSize SdkSize(::Quorvel::LevelPlayBannerSize s) {
    switch (s) {
        case ::Quorvel::LevelPlayBannerSize::BANNER: return services::MediationBannerSize::STANDARD;
        case ::Quorvel::LevelPlayBannerSize::LARGE: return services::MediationBannerSize::LARGE;
        case ::Quorvel::LevelPlayBannerSize::RECTANGLE: return services::MediationBannerSize::RECTANGLE;
        default: return services::MediationBannerSize::SMART;
    }
}

}  // namespace

AdsManager* LevelPlayAdsSystem::Manager() const { return AdsManager::Instance.get(); }
services::IMediationSdk& LevelPlayAdsSystem::Sdk() const { return services::MediationServices::sdk(); }

void LevelPlayAdsSystem::Log(const std::string& text, AdLogContext context) {
    if (events.OnLogSent.HasHandlers()) events.OnLogSent.Raise(text, context);
}

void LevelPlayAdsSystem::StateChanged(AdFormat format, bool loaded) {
    if (events.OnAdStateChanged.HasHandlers()) events.OnAdStateChanged.Raise(format, loaded);
}

// --- Set-up ---

void LevelPlayAdsSystem::Initialize() {
    AdsManager* m = Manager();
    if (!m) return;  // the adapter lives on the manager's object; without one it has no settings
    // Backdating by one full interval lets Update request as soon as the SDK is ready. With an
    // interval of 5, at time 0.1 the elapsed time reads 5.1, which already exceeds 5.
    m_lastTimeInterAdRequested = -m->TimeBetweenAdRequests();
    m_bannerPosition = m->LevelPlayBannerPosition() == ::Quorvel::LevelPlayBannerPosition::TOP
                           ? services::MediationBannerPosition::TOP
                           : services::MediationBannerPosition::BOTTOM;
    m_bannerSize = SdkSize(m->LevelPlayBannerSize());
    // Listeners start from a known "not loaded" state for each of these formats, including the two
    // that this adapter never loads.
    for (AdFormat f : {AdFormat::BANNER, AdFormat::INTERSTITIAL, AdFormat::REWARDED, AdFormat::REWARDED_INTERSTITIAL,
                       AdFormat::APP_OPEN_AD})
        StateChanged(f, false);
    InitLevelPlaySDK();
}

// Relies on Initialize having checked the manager, since it is used here without a null test.
void LevelPlayAdsSystem::InitLevelPlaySDK() {
    if (m_isSDKInitialized) return;
    // A second call while the SDK is still starting would sign up every handler twice.
    if (initStarted_) return;
    initStarted_ = true;
    AdsManager* m = Manager();
    Log("Initializing LevelPlay SDK...", AdLogContext::GENERAL);
    services::IMediationSdk& sdk = Sdk();
    sdk.SetMetaData("is_child_directed", m->TagForChildDirectedTreatment() ? "true" : "false");
    // Handlers must be in place before Init, or a notice raised during start-up would be missed.
    Subscribe();
    sdk.ValidateIntegration();
    const std::string key = Trim(m->LevelPlayAppKey());
    Log("[Init IronSource]: " + key, AdLogContext::GENERAL);
    sdk.Init(key);
}

// Pairs each SDK event with a handler and stores the matching removal. Handlers take the adapter
// as a parameter instead of capturing it, so the wrapper can drop a notice when the adapter is
// gone.
void LevelPlayAdsSystem::Subscribe() {
    services::MediationEvents& e = Sdk().events();
    engine::Ref<LevelPlayAdsSystem> self(this);
    // Handlers find the adapter through a reference that reads empty once it is destroyed.
    auto on = [&](auto& event, auto handler) {
        auto token = event.Add([self, handler](auto&&... args) {
            if (LevelPlayAdsSystem* a = self.get()) handler(*a, args...);
        });
        // The event is captured by reference, so the SDK's event object has to outlive this list,
        // which OnDestroy runs and empties.
        unsubscribe_.push_back([&event, token] { event.Remove(token); });
    };
    using Err = const services::MediationError&;
    using A = LevelPlayAdsSystem;
    on(e.OnInitialized, [](A& a) { a.OnInitialized(); });
    // Impression data is forwarded as a fresh struct holding network, unit and revenue, so
    // listeners don't depend on the SDK's own type.
    on(e.OnImpressionDataReady, [](A&, const services::MediationImpressionData& d) {
        if (events.OnImpressionDataReady.HasHandlers())
            events.OnImpressionDataReady.Raise(ImpressionData{d.adNetwork, d.adUnit, d.revenue});
    });
    on(e.OnBannerLoaded, [](A& a) { a.OnBannerLoadedEvent(); });
    on(e.OnBannerLoadFailed, [](A& a, Err err) { a.OnBannerLoadFailedEvent(err); });
    on(e.OnBannerClicked, [](A& a) {
        a.Log("[Banner.OnAdClickedEvent]", AdLogContext::BANNER);
        if (events.OnBannerClicked.HasHandlers()) events.OnBannerClicked.Raise();
    });
    on(e.OnBannerScreenPresented, [](A& a) { a.Log("[Banner.OnAdScreenPresentedEvent]", AdLogContext::BANNER); });
    on(e.OnBannerScreenDismissed, [](A& a) { a.Log("[Banner.OnAdScreenDismissedEvent]", AdLogContext::BANNER); });
    on(e.OnBannerLeftApplication, [](A& a) { a.Log("[Banner.OnAdLeftApplicationEvent]", AdLogContext::BANNER); });

    on(e.OnInterstitialReady, [](A& a) {
        a.Log("[Interstitial.OnAdReadyEvent]", AdLogContext::INTERSTITIAL);
        a.StateChanged(AdFormat::INTERSTITIAL, true);
        if (events.OnInterstitialLoaded.HasHandlers()) events.OnInterstitialLoaded.Raise();
    });
    // No retry is started here; Update asks again once the request interval has passed.
    on(e.OnInterstitialLoadFailed, [](A& a, Err err) {
        a.Log("[Interstitial.OnFailedToLoadEvent]: " + err.ToString(), AdLogContext::INTERSTITIAL);
        a.StateChanged(AdFormat::INTERSTITIAL, false);
    });
    // An opened ad is used up, so the format is reported as not loaded at opening and not at
    // close.
    on(e.OnInterstitialOpened, [](A& a) {
        a.Log("[Interstitial.OnAdOpenedEvent]", AdLogContext::INTERSTITIAL);
        a.StateChanged(AdFormat::INTERSTITIAL, false);
    });
    on(e.OnInterstitialShowFailed, [](A& a, Err err) {
        // Update makes no request while this flag is set, so a failed show has to clear it just as
        // a close does.
        a.m_interstitialShowing = false;
        a.Log("[Interstitial.OnAdShowFailedEvent]: " + err.ToString(), AdLogContext::INTERSTITIAL);
    });
    on(e.OnInterstitialShowSucceeded, [](A& a) { a.Log("[Interstitial.OnAdShowSucceededEvent]", AdLogContext::INTERSTITIAL); });
    on(e.OnInterstitialClosed, [](A& a) {
        a.Log("[Interstitial.OnClosedEvent]", AdLogContext::INTERSTITIAL);
        // The pause between full-screen ads is counted from the close, so time spent watching
        // doesn't use it up.
        if (AdsManager* m = a.Manager()) m->m_lastTimeFullScreenAdShown = engine::Time::time();
        a.m_interstitialShowing = false;
        if (events.OnInterstitialClosed.HasHandlers()) events.OnInterstitialClosed.Raise();
    });
    on(e.OnInterstitialClicked, [](A& a) {
        a.Log("[Interstitial.OnAdClickedEvent]", AdLogContext::INTERSTITIAL);
        if (events.OnInterstitialClicked.HasHandlers()) events.OnInterstitialClicked.Raise();
    });

    on(e.OnRewardedAvailable, [](A& a) {
        a.Log("[Rewarded.OnAdAvailable]", AdLogContext::REWARDED);
        a.StateChanged(AdFormat::REWARDED, true);
        if (events.OnRewardedLoaded.HasHandlers()) events.OnRewardedLoaded.Raise();
    });
    on(e.OnRewardedUnavailable, [](A& a) {
        a.Log("[Rewarded.OnAdUnavailable]", AdLogContext::REWARDED);
        a.StateChanged(AdFormat::REWARDED, false);
    });
    on(e.OnRewardedOpened, [](A& a) {
        a.Log("[Rewarded.OnAdOpenedEvent]", AdLogContext::REWARDED);
        a.StateChanged(AdFormat::REWARDED, false);
    });
    on(e.OnRewardedShowFailed, [](A& a, Err err) {
        a.Log("[Rewarded.OnAdShowFailedEvent]: " + err.ToString(), AdLogContext::REWARDED);
    });
    // The reward is announced from this notice alone. Closing the ad doesn't grant one, and no
    // order between the two notices is assumed.
    on(e.OnRewardedRewarded, [](A& a) {
        a.Log("[Rewarded.OnAdRewardedEvent]", AdLogContext::REWARDED);
        if (events.OnRewardEarned.HasHandlers()) events.OnRewardEarned.Raise();
    });
    on(e.OnRewardedClosed, [](A& a) {
        a.Log("[Rewarded.OnAdClosedEvent]", AdLogContext::REWARDED);
        // Rewarded ads share the interstitials' timer, so closing one also holds back the next
        // interstitial.
        if (AdsManager* m = a.Manager()) m->m_lastTimeFullScreenAdShown = engine::Time::time();
    });
    on(e.OnRewardedClicked, [](A& a) {
        a.Log("[Rewarded.OnAdClickedEvent]", AdLogContext::REWARDED);
        if (events.OnRewardedClicked.HasHandlers()) events.OnRewardedClicked.Raise();
    });
}

void LevelPlayAdsSystem::OnDestroy() {
    for (auto& u : unsubscribe_) u();
    unsubscribe_.clear();
}

void LevelPlayAdsSystem::OnInitialized() {
    Log("[OnLevelPlayInitializedEvent]: plugin version: " + Sdk().PluginVersion() + ", Dino engine version: " +
            Sdk().EngineVersion(),
        AdLogContext::GENERAL);
    // Set before the event is raised, so a listener that calls back into the adapter already
    // passes its readiness checks.
    m_isSDKInitialized = true;
    if (events.OnSDKInitialized.HasHandlers()) events.OnSDKInitialized.Raise();
    // Carries out a ShowBanner call that came before the SDK was ready and was only remembered in
    // m_showBanner.
    if (m_showBanner) ShowBanner(false);
}

void LevelPlayAdsSystem::OnApplicationPause(bool paused) { Sdk().OnApplicationPause(paused); }

// --- Interstitial ---

void LevelPlayAdsSystem::Update() {
    AdsManager* m = Manager();
    if (!m || !m_isSDKInitialized || !m->UseInterstitial()) return;
    // Requests only when the interval has passed, no ad is ready and none is on screen.
    // RequestInterstitial resets the time, so a failing load is repeated once per interval and not
    // on each frame.
    if (engine::Time::time() - m_lastTimeInterAdRequested > m->TimeBetweenAdRequests() && !Sdk().IsInterstitialReady() &&
        !m_interstitialShowing)
        RequestInterstitial();
}

void LevelPlayAdsSystem::RequestInterstitial() {
    AdsManager* m = Manager();
    if (!m_isSDKInitialized) return Log(std::string(kNotInitialized) + "Request interstitial cancelled", AdLogContext::INTERSTITIAL);
    if (!m || !m->UseInterstitial())
        return Log("Interstitial is not enabled. Request interstitial cancelled", AdLogContext::INTERSTITIAL);
    if (Sdk().IsInterstitialReady())
        return Log("Interstitial already loaded. Request interstitial cancelled", AdLogContext::INTERSTITIAL);
    Log("Requesting interstitial...", AdLogContext::INTERSTITIAL);
    m_lastTimeInterAdRequested = engine::Time::time();
    Sdk().LoadInterstitial();
}

bool LevelPlayAdsSystem::IsInterstitialAdLoaded() const { return Sdk().IsInterstitialReady(); }

// Applies the same conditions as ShowInterstitialAd without showing or logging anything. A change
// to one has to be made in the other, or callers will be promised an ad that is then refused.
bool LevelPlayAdsSystem::WillInterstitialBeShown() const {
    AdsManager* m = Manager();
    return m && m_isSDKInitialized && m->UseInterstitial() &&
           engine::Time::time() - m->m_lastTimeFullScreenAdShown > m->TimeBetweenFullScreenAdShow() &&
           Sdk().IsInterstitialReady();
}

void LevelPlayAdsSystem::ShowInterstitialAd() {
    AdsManager* m = Manager();
    if (!m_isSDKInitialized) return Log(std::string(kNotInitialized) + "Show interstitial cancelled", AdLogContext::INTERSTITIAL);
    if (!m || !m->UseInterstitial())
        return Log("Interstitial is not enabled. Show interstitial cancelled", AdLogContext::INTERSTITIAL);
    // The gap must be strictly exceeded. With a gap of 30 and the last ad closed at 100, a call at
    // 130 is refused and one at 130.5 goes on.
    if (m->TimeBetweenFullScreenAdShow() >= engine::Time::time() - m->m_lastTimeFullScreenAdShown)
        return Log("Max interstitial interval has not been reached. Show interstitial cancelled", AdLogContext::INTERSTITIAL);
    if (!Sdk().IsInterstitialReady())
        return Log("Interstitial not loaded. Show interstitial cancelled", AdLogContext::INTERSTITIAL);
    Log("Interstitial is loaded -> Showing interstitial...", AdLogContext::INTERSTITIAL);
    // Set before the call, so that a failure reported from inside ShowInterstitial can still clear
    // it.
    m_interstitialShowing = true;
    Sdk().ShowInterstitial();
}

// --- Rewarded ---

bool LevelPlayAdsSystem::IsRewardedAdLoaded() const { return Sdk().IsRewardedAvailable(); }

// Rewarded ads are not held back by the full-screen gap; they need only a ready SDK, the setting
// and an available ad.
void LevelPlayAdsSystem::ShowRewarded() {
    AdsManager* m = Manager();
    if (!m_isSDKInitialized) return Log(std::string(kNotInitialized) + "Show rewarded ad cancelled", AdLogContext::REWARDED);
    if (!m || !m->UseRewarded()) return Log("Rewarded ad is not enabled. Show rewarded ad cancelled", AdLogContext::REWARDED);
    if (!Sdk().IsRewardedAvailable()) return Log("Rewarded ad not loaded. Show rewarded ad cancelled", AdLogContext::REWARDED);
    Log("Rewarded ad is loaded -> Showing rewarded ad...", AdLogContext::REWARDED);
    Sdk().ShowRewarded();
}

// --- Banner ---

void LevelPlayAdsSystem::ShowBanner(bool /*collapsible: the first network's only*/) {
    AdsManager* m = Manager();
    if (!m || !m->UseBanner()) return Log("Not using banners. Show banner cancelled", AdLogContext::BANNER);
    // The wish is recorded before the readiness check, so OnInitialized can act on it later.
    m_showBanner = true;
    Log("Banner ENABLED", AdLogContext::BANNER);
    if (!m_isSDKInitialized) return Log("SDK not initialized. Show banner cancelled", AdLogContext::BANNER);
    // The running flag is set by the first successful load and cleared by DestroyBanner, so after
    // a destroy this branch loads a new banner.
    if (!m_isBannerSystemRunning) return RequestBanner();
    if (m_isBannerLoaded) Sdk().DisplayBanner();
    Log("Banner already requested (banner system running). Show banner cancelled", AdLogContext::BANNER);
}

void LevelPlayAdsSystem::RequestBanner() {
    if (!m_isSDKInitialized || m_isBannerSystemRunning) return;
    Log("Requesting banner...", AdLogContext::BANNER);
    Sdk().LoadBanner(m_bannerSize, m_bannerPosition);
}

// Keeps the loaded and running flags, so a later ShowBanner can display the same banner without a
// new load. Clearing the wish also works before the SDK is ready, as OnInitialized then requests
// nothing.
void LevelPlayAdsSystem::HideBanner() {
    m_showBanner = false;
    Log("Banner HIDDEN", AdLogContext::BANNER);
    if (!m_isSDKInitialized) return Log(std::string(kNotInitialized) + "Hide banner cancelled", AdLogContext::BANNER);
    m_isBannerShowing = false;
    Sdk().HideBanner();
}

void LevelPlayAdsSystem::DestroyBanner() {
    // A retry still waiting would otherwise request a new banner after this one was destroyed.
    StopCoroutine(m_bannerRequest);
    m_bannerRequest = {};
    m_showBanner = false;
    Log("Banner DISABLED", AdLogContext::BANNER);
    m_isBannerSystemRunning = m_isBannerShowing = m_isBannerLoaded = false;
    StateChanged(AdFormat::BANNER, false);
    if (m_isSDKInitialized) {
        Log("Banner destroyed", AdLogContext::BANNER);
        Sdk().DestroyBanner();
    }
}

// Waits one request interval, or 5 seconds without a manager, then goes through RequestBanner,
// which does nothing if a banner has loaded in the meantime.
engine::Routine LevelPlayAdsSystem::BannerRetry() {
    AdsManager* m = Manager();
    co_await engine::WaitForSeconds{m ? m->TimeBetweenAdRequests() : 5.0f};
    RequestBanner();
}

void LevelPlayAdsSystem::OnBannerLoadedEvent() {
    Log("[Banner.OnLoadedEvent]", AdLogContext::BANNER);
    m_isBannerSystemRunning = m_isBannerLoaded = true;
    StateChanged(AdFormat::BANNER, true);
    if (events.OnBannerLoaded.HasHandlers()) events.OnBannerLoaded.Raise();
    m_isBannerShowing = m_showBanner;
    // The banner may have been hidden while it was loading; it then stays loaded but out of sight,
    // and OnBannerShown is not raised.
    if (!m_showBanner) {
        Sdk().HideBanner();
        return;
    }
    Sdk().DisplayBanner();
    if (events.OnBannerShown.HasHandlers()) events.OnBannerShown.Raise();
}

void LevelPlayAdsSystem::OnBannerLoadFailedEvent(const services::MediationError& error) {
    Log("[Banner.OnFailedToLoadEvent]: " + error.description, AdLogContext::BANNER);
    if (events.OnBannerFailedToLoad.HasHandlers()) events.OnBannerFailedToLoad.Raise();
    // A failed load while a banner is on screen starts no retry.
    if (!m_isBannerShowing) m_bannerRequest = StartCoroutine(BannerRetry());
}

// Converts a height in points to pixels at 160 dpi per unit of scale, then to a fraction of the
// screen. STANDARD at 320 dpi on 1920 pixels gives 2 * 50 / 1920, about 0.052. A screen height of
// zero or less gives 0, which avoids the division.
float LevelPlayAdsSystem::BannerHeight(services::MediationBannerSize size, float dpi, int screenHeight) {
    if (screenHeight <= 0) return 0;
    float points;
    switch (size) {
        case services::MediationBannerSize::STANDARD: points = 50; break;
        case services::MediationBannerSize::LARGE: points = 90; break;
        case services::MediationBannerSize::RECTANGLE: points = 250; break;
        default: {
            const float scale = std::nearbyint(dpi / 160.0f);  // halves to the even number
            // The rounded scale only picks the size; the result uses the exact one. At 400 dpi,
            // 2.5 rounds to 2, so the limit is 1440 pixels: a height of 1920 gets 90 points, while
            // exactly 1440 gets 50.
            points = scale * 720 < static_cast<float>(screenHeight) ? 90 : 50;
        }
    }
    return dpi / 160.0f * points / static_cast<float>(screenHeight);
}

// Worked out from the configured size and not from a loaded banner, so it is also non-zero while
// the banner is hidden or still loading.
float LevelPlayAdsSystem::GetBannerHeight() const {
    AdsManager* m = Manager();
    if (!m || !m->UseBanner()) return 0;
    return BannerHeight(m_bannerSize, engine::Screen::dpi(), engine::Screen::height());
}

}  // namespace Quorvel
