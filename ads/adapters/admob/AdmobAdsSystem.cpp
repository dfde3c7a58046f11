// Set-up, request building, banner life cycle and shut-down of the first network's adapter.
// The full-screen formats are in AdmobFullScreen.cpp.
#include "ads/adapters/admob/AdmobAdsSystem.h"

#include <algorithm>
#include <cctype>

#include "ads/consent/ModifyConsentButton.h"
#include "ads/manager/AdsManager.h"
#include "engine/core/Strings.h"
#include "engine/core/MainThread.h"

namespace Quorvel {
namespace {

using engine::Trim;

// Turns the game's own position setting into the SDK's. The switch has no default, so the return
// after it catches a stored number outside the enumeration and puts the banner at the bottom.
services::AdPosition ToSdk(::Quorvel::AdmobBannerPosition p) {
    switch (p) {
        case ::Quorvel::AdmobBannerPosition::TOP: return services::AdPosition::Top;
        case ::Quorvel::AdmobBannerPosition::BOTTOM: return services::AdPosition::Bottom;
        case ::Quorvel::AdmobBannerPosition::TOP_LEFT: return services::AdPosition::TopLeft;
        case ::Quorvel::AdmobBannerPosition::TOP_RIGHT: return services::AdPosition::TopRight;
        case ::Quorvel::AdmobBannerPosition::BOTTOM_LEFT: return services::AdPosition::BottomLeft;
        case ::Quorvel::AdmobBannerPosition::BOTTOM_RIGHT: return services::AdPosition::BottomRight;
        case ::Quorvel::AdmobBannerPosition::CENTER: return services::AdPosition::Center;
    }
    return services::AdPosition::Bottom;
}

AdmobAdsSystem::BannerSize SizeOf(const AdsManager& m) {
    return m.AdmobBannerSize() == ::Quorvel::AdmobBannerSize::ADAPTIVE ? AdmobAdsSystem::BannerSize::ADAPTIVE
                                                                      : AdmobAdsSystem::BannerSize::STANDARD;
}

}  // namespace

// Prefers the manager on this adapter's own game object and falls back on the shared instance.
// Either can be missing, so callers test the result for null before reading a setting.
AdsManager* AdmobAdsSystem::Manager() const {
    if (AdsManager* m = gameObject()->GetComponent<AdsManager>()) return m;
    return AdsManager::Instance.get();
}

// Const, and still able to raise, because the event lists are static members of the class and not
// part of this instance.
void AdmobAdsSystem::Log(const std::string& text, AdLogContext context) const {
    if (events.OnLogSent.HasHandlers()) events.OnLogSent.Raise(text, context);
}

void AdmobAdsSystem::RaiseState(AdFormat format, bool loaded) const {
    if (events.OnAdStateChanged.HasHandlers()) events.OnAdStateChanged.Raise(format, loaded);
}

// Wraps a callback that the SDK may call on a thread of its own. The Ref is looked up again when
// the posted job runs, so an adapter destroyed in between gets no call. The job copies fn instead
// of moving it, because the SDK may call the same callback more than once.
std::function<void()> AdmobAdsSystem::OnMain(std::function<void(AdmobAdsSystem&)> fn) {
    engine::Ref<AdmobAdsSystem> self(this);
    return [self, fn = std::move(fn)] {
        engine::MainThread::Post([self, fn] {
            if (AdmobAdsSystem* a = self.get()) fn(*a);
        });
    };
}

bool AdmobAdsSystem::IsUsingAdFormat(AdFormat adFormat) const {
    const AdsManager* m = Manager();
    return m && m->IsUsingAdFormat(adFormat);
}

// --- Set-up ---

void AdmobAdsSystem::InitAdsSystem() {
    AdsManager* m = Manager();
    if (!m) return;
    // Starting one full gap in the past lets the first request go out at once. With a gap of 10
    // seconds, at time 0.02 the test in Update is 0.02 - (-10) = 10.02 > 10, which passes;
    // starting from 0 would hold the first requests back for 10 seconds.
    const float back = -m->TimeBetweenAdRequests();
    m_lastTimeInterAdRequested = m_lastTimeRewardedAdRequested = back;
    m_lastTimeRewardedInterstitialAdRequested = m_lastTimeAppOpenAdRequested = back;
    services::AdNetworks::network().SetAppPauseOnBackground(true);
    if (m->TestAds()) {
        // Test mode gives the three phases the same unit, so PhaseId returns the test unit
        // whatever the phase is. The ids must be filled in before the SDK starts, because its
        // completion may request a banner straight away.
        m_bannerID = {m_testAndroidBannerID, m_testAndroidBannerID, m_testAndroidBannerID};
        m_interstitialID = {m_testAndroidInterstitialID, m_testAndroidInterstitialID, m_testAndroidInterstitialID};
        m_rewardedID = Trim(m_testAndroidRewardedID);
        m_rewardedInterstitialID = Trim(m_testAndroidRewardedInterstitialID);
        m_appOpenAdID = Trim(m_testAndroidAppOpenAdID);
    } else {
        m_bannerID = m->AdmobBannerID();
        m_interstitialID = m->AdmobInterstitialID();
        m_rewardedID = Trim(m->AdmobRewardedID());
        m_rewardedInterstitialID = Trim(m->AdmobRewardedInterstitialID());
        m_appOpenAdID = Trim(m->AdmobAppOpenAdID());
    }
    for (AdFormat f : {AdFormat::BANNER, AdFormat::INTERSTITIAL, AdFormat::REWARDED, AdFormat::REWARDED_INTERSTITIAL, AdFormat::APP_OPEN_AD})
        RaiseState(f, false);
    InitGoogleMobileAdsSDK();
}

// The request configuration and the mediated networks' consent are put in place before Initialize,
// so that the banner request its completion may make already falls under them. Without a manager
// it returns before initStarted_ is set, which leaves a later call free to try again.
void AdmobAdsSystem::InitGoogleMobileAdsSDK() {
    // Started once: a second Initialize waits for the same completion.
    if (m_isSDKInitialized || initStarted_) return;
    AdsManager* m = Manager();
    if (!m) return;
    initStarted_ = true;
    Log("Initializing Google Mobile Ads...", AdLogContext::GENERAL);
    services::RequestConfiguration config;
    const bool child = m->TagForChildDirectedTreatment();
    config.tagForChildDirectedTreatment = child ? services::ChildDirectedTag::True : services::ChildDirectedTag::False;
    if (child) config.maxAdContentRating = services::MaxAdContentRating::G;
    // The under-age-of-consent tag is touched just for users under GDPR, where it repeats the
    // child-directed answer. For others it keeps the value RequestConfiguration starts with.
    if (m->IsUserUnderGDPR()) config.tagForUnderAgeOfConsent = config.tagForChildDirectedTreatment;
    MediatedNetworksUserConsent::SetConsent();
    services::IAdNetwork& sdk = services::AdNetworks::network();
    sdk.SetRequestConfiguration(config);
    sdk.Initialize(OnMain([](AdmobAdsSystem& a) {
        if (a.m_isSDKInitialized) return;  // a completion delivered twice
        a.Log("[OnGMAInitializedEvent]: version " + services::AdNetworks::network().pluginVersion(), AdLogContext::GENERAL);
        // Must be set before ShowBanner below, which stops at its own SDK check while this is
        // false.
        a.m_isSDKInitialized = true;
        // Replays a banner asked for before the SDK was ready. An early ShowBanner(true) leaves
        // COLLAPSIBLE in m_currentBanner and returns, and here it becomes ShowBanner(true) again;
        // an early HideBanner leaves NONE and nothing is requested.
        if (a.m_currentBanner != BannerType::NONE) a.ShowBanner(a.m_currentBanner == BannerType::COLLAPSIBLE);
        if (events.OnSDKInitialized.HasHandlers()) events.OnSDKInitialized.Raise();
    }));
}

// Builds the request for banners and full-screen formats alike; full-screen loads pass false.
// Without a manager the request goes out with no extras.
services::AdRequest AdmobAdsSystem::RequestBuilder(bool collapsibleBanner) const {
    services::AdRequest request;
    const AdsManager* m = Manager();
    if (!m) return request;
    // The "npa" extra set to "1" asks the network for non-personalised ads.
    if (m->TagForChildDirectedTreatment()) request.extras["npa"] = "1";
    if (collapsibleBanner) {
        // The collapsible extra names the edge the banner folds towards, so it is set for plain
        // TOP and BOTTOM. In a corner or in the centre no extra is added, and an ordinary banner
        // is requested even though a collapsible one was asked for.
        if (m->AdmobBannerPosition() == ::Quorvel::AdmobBannerPosition::BOTTOM) request.extras["collapsible"] = "bottom";
        else if (m->AdmobBannerPosition() == ::Quorvel::AdmobBannerPosition::TOP) request.extras["collapsible"] = "top";
    }
    return request;
}

services::AdSize AdmobAdsSystem::GetBannerSize() const {
    const AdsManager* m = Manager();
    if (m && SizeOf(*m) == BannerSize::ADAPTIVE) {
        const float dpi = engine::Screen::dpi() > 0 ? engine::Screen::dpi() : 160.0f;
        // The adaptive size takes its width in density-independent points, 160 to the inch. A
        // screen 1080 pixels wide at 480 dpi gives 1080 * 160 / 480 = 360. A dpi reported as zero
        // or less counts as 160, which makes one pixel one point and avoids dividing by zero.
        return services::AdSize::AnchoredAdaptive(static_cast<int>(static_cast<float>(engine::Screen::width()) * 160.0f / dpi));
    }
    return AdsManager::IsTablet() ? services::AdSize::Leaderboard() : services::AdSize::Banner();
}

// Estimates the banner's share of the screen height from its size in points, without asking the
// view. A standard phone banner at 480 dpi on a 1920-pixel screen is 50 * 3 / 1920, about 0.078.
// An adaptive one is reckoned at 90 points and capped: on 1600 pixels 90 * 3 / 1600 is about
// 0.169, so 0.15 is returned. It is static and takes its inputs as arguments, so it needs no live
// screen or manager.
float AdmobAdsSystem::BannerHeightFor(BannerSize size, bool tablet, float dpi, int screenHeight) {
    if (screenHeight <= 0) return 0;
    const float points = size == BannerSize::ADAPTIVE ? 90.0f : (tablet ? 90.0f : 50.0f);
    const float h = points * (dpi / 160.0f) / static_cast<float>(screenHeight);
    return size == BannerSize::ADAPTIVE ? std::min(h, 0.15f) : h;
}

float AdmobAdsSystem::GetBannerHeight() const {
    const AdsManager* m = Manager();
    if (!m || !m->UseBanner()) return 0;
    return BannerHeightFor(SizeOf(*m), AdsManager::IsTablet(), engine::Screen::dpi(), engine::Screen::height());
}

std::string AdmobAdsSystem::PhaseName() const {
    const AdsManager* m = Manager();
    const auto phase = m ? m->CurrentAdPhase() : std::nullopt;
    return phase ? AdPhaseName(*phase) : "";
}

// Picks the unit for the current price phase. The normal unit also serves when there is no
// manager, no phase or a phase other than the two tested. The result refers into ids, so ids must
// outlive its use; callers pass member fields.
const std::string& AdmobAdsSystem::PhaseId(const PhasesAdId& ids) const {
    const AdsManager* m = Manager();
    const auto phase = m ? m->CurrentAdPhase() : std::nullopt;
    if (phase == AdPhase::HIGH_CPM) return ids.m_highCPM;
    if (phase == AdPhase::MEDIUM_CPM) return ids.m_mediumCPM;
    return ids.m_normalCPM;
}

// --- Banner ---

void AdmobAdsSystem::ShowBanner(bool collapsible) {
    AdsManager* m = Manager();
    if (!m || !m->UseBanner()) {
        Log("Not using banners. Show banner cancelled", AdLogContext::BANNER);
        return;
    }
    // The wish is recorded before the SDK check, because the SDK's completion and BannerRetry both
    // read m_currentBanner to decide whether to request a banner, and of which kind.
    m_currentBanner = collapsible ? BannerType::COLLAPSIBLE : BannerType::NORMAL;
    Log("Banner ENABLED", AdLogContext::BANNER);
    if (!m_isSDKInitialized) {
        Log("SDK not initialized. Show banner cancelled", AdLogContext::BANNER);
        return;
    }
    // A running system already has a view, loading or loaded, so no second one is created. A
    // loaded view is shown again after HideBanner; one still loading is shown by its loaded
    // handler. A different collapsible value changes just the recorded wish, which the next
    // request follows.
    if (!m_isBannerSystemRunning) {
        RequestBanner(collapsible);
        return;
    }
    if (m_isBannerLoaded && m_bannerAd) {
        m_bannerAd->Show();
        if (events.OnBannerShown.HasHandlers()) events.OnBannerShown.Raise();
    }
    Log("Banner already requested (banner system running). Show banner cancelled", AdLogContext::BANNER);
}

void AdmobAdsSystem::RequestBanner(bool collapsible) {
    if (!m_isSDKInitialized || m_isBannerSystemRunning) return;
    AdsManager* m = Manager();
    if (!m) return;
    // Stays true from here until BannerRetry or DestroyBanner clears it. While it is set, further
    // calls return at the top and cannot replace the view.
    m_isBannerSystemRunning = true;
    Log("Requesting banner...", AdLogContext::BANNER);
    Log(PhaseName(), AdLogContext::BANNER);
    m_bannerAd = services::AdNetworks::network().CreateBanner(PhaseId(m_bannerID), GetBannerSize(), ToSdk(m->AdmobBannerPosition()));
    // Handlers go on before Load, so an answer that comes quickly finds them in place.
    AttachBannerHandlers(m_bannerAd);
    m_bannerAd->Load(RequestBuilder(collapsible));
}

void AdmobAdsSystem::AttachBannerHandlers(const services::BannerViewPtr& view) {
    // Events of a view that has since been replaced or destroyed are not this banner's.
    std::weak_ptr<services::IBannerView> weak = view;
    // The handlers hold the view weakly, since the view stores them and a strong pointer would
    // make it keep itself alive. An event counts if its view still exists and is the one in
    // m_bannerAd, so handlers that pass this test may use m_bannerAd without a null check.
    auto current = [weak](AdmobAdsSystem& a) {
        auto v = weak.lock();
        return v && v == a.m_bannerAd;
    };
    services::BannerEvents ev;
    ev.loaded = OnMain([current](AdmobAdsSystem& a) {
        if (!current(a)) return;
        a.Log("[Banner.OnLoadedEvent]", AdLogContext::BANNER);
        a.m_isBannerLoaded = true;
        a.RaiseState(AdFormat::BANNER, true);
        if (events.OnBannerLoaded.HasHandlers()) events.OnBannerLoaded.Raise();
        a.m_isBannerShowing = a.m_currentBanner != BannerType::NONE;
        // HideBanner may have been called while the banner was loading. The view is then kept,
        // loaded but hidden, and a later ShowBanner can show it without a new request.
        if (a.m_currentBanner == BannerType::NONE) {
            a.m_bannerAd->Hide();
        } else {
            a.m_bannerAd->Show();
            if (events.OnBannerShown.HasHandlers()) events.OnBannerShown.Raise();
        }
    });
    // Written out instead of using OnMain because the callback carries an argument, which OnMain
    // cannot pass on. The error is copied into the posted job.
    ev.failedToLoad = [self = engine::Ref<AdmobAdsSystem>(this), current](std::optional<services::AdError> error) {
        engine::MainThread::Post([self, current, error] {
            AdmobAdsSystem* a = self.get();
            if (!a || !current(*a)) return;
            a->Log("[Banner.OnFailedToLoadEvent]: " + (error ? error->ToString() : std::string()), AdLogContext::BANNER);
            if (events.OnBannerFailedToLoad.HasHandlers()) events.OnBannerFailedToLoad.Raise();
            // One retry at a time, even when the failure is reported twice.
            if (!a->m_isBannerShowing && !a->m_bannerRequest) a->m_bannerRequest = a->StartCoroutine(a->BannerRetry());
        });
    };
    ev.opened = OnMain([current](AdmobAdsSystem& a) {
        if (current(a)) a.Log("[Banner.OnOpenedEvent]", AdLogContext::BANNER);
    });
    ev.impression = OnMain([current](AdmobAdsSystem& a) {
        if (current(a)) a.Log("[Banner.OnImpressionEvent]", AdLogContext::BANNER);
    });
    ev.clicked = OnMain([current](AdmobAdsSystem& a) {
        if (!current(a)) return;
        a.Log("[Banner.OnClickedEvent]", AdLogContext::BANNER);
        // A click can send the user out of the app. The flag makes the next ShowAppOpenAd cancel
        // itself, so coming back from the advertiser's page does not bring up another ad.
        a.m_appPausedInternally = true;
        if (events.OnBannerClicked.HasHandlers()) events.OnBannerClicked.Raise();
    });
    ev.closed = OnMain([current](AdmobAdsSystem& a) {
        if (current(a)) a.Log("[Banner.OnClosedEvent]", AdLogContext::BANNER);
    });
    ev.paid = [self = engine::Ref<AdmobAdsSystem>(this), current](services::PaidValue v) {
        engine::MainThread::Post([self, current, v] {
            AdmobAdsSystem* a = self.get();
            if (!a || !current(*a)) return;
            a->Log("[Banner.OnPaidEvent]", AdLogContext::BANNER);
            const AdValue value{v.valueMicros, v.currencyCode, v.precision};
            const std::string adapter = a->m_bannerAd->GetResponseInfo().mediationAdapterClassName;
            if (events.OnPaidEvent.HasHandlers()) events.OnPaidEvent.Raise(value, adapter);
        });
    };
    view->SetEvents(std::move(ev));
}

// Tears the failed banner down at once, waits one request gap, then asks again if a banner is
// still wanted. The running flag has to be cleared, or RequestBanner would return at its first
// line. ShowBanner may step in during the wait and request a banner itself; the request at the end
// then finds the system running and does nothing.
engine::Routine AdmobAdsSystem::BannerRetry() {
    Log("Banner temporarily DISABLED", AdLogContext::BANNER);
    m_isBannerSystemRunning = false;
    m_isBannerShowing = false;
    if (m_bannerAd) m_bannerAd->Destroy();
    m_bannerAd.reset();
    m_isBannerLoaded = false;
    RaiseState(AdFormat::BANNER, false);
    const AdsManager* m = Manager();
    co_await engine::WaitForSeconds{m ? m->TimeBetweenAdRequests() : 5.0f};
    // Cleared before the new request, so that if this one fails too, its handler sees no retry
    // pending and can start the next.
    m_bannerRequest = {};
    if (m_currentBanner != BannerType::NONE) RequestBanner(m_currentBanner == BannerType::COLLAPSIBLE);
}

// Keeps the view and leaves the system running, so ShowBanner can bring the same banner back.
// Before the SDK is ready, recording NONE is enough: the completion then shows nothing.
void AdmobAdsSystem::HideBanner() {
    m_currentBanner = BannerType::NONE;
    Log("Banner HIDDEN", AdLogContext::BANNER);
    if (!m_isSDKInitialized) {
        Log("Admob SDK not initialized. Hide banner cancelled", AdLogContext::BANNER);
        return;
    }
    m_isBannerShowing = false;
    if (m_bannerAd) m_bannerAd->Hide();
}

void AdmobAdsSystem::DestroyBanner() {
    // The pending retry is stopped first; left running, it would wake up later and could act on a
    // banner wanted by a newer ShowBanner.
    if (m_bannerRequest) StopCoroutine(m_bannerRequest);
    m_bannerRequest = {};
    m_currentBanner = BannerType::NONE;
    Log("Banner DISABLED", AdLogContext::BANNER);
    m_isBannerSystemRunning = m_isBannerShowing = m_isBannerLoaded = false;
    RaiseState(AdFormat::BANNER, false);
    if (m_isSDKInitialized) {
        Log("Banner destroyed", AdLogContext::BANNER);
        if (m_bannerAd) m_bannerAd->Destroy();
        m_bannerAd.reset();
    }
}

// --- Shut-down ---

void AdmobAdsSystem::ShutDown() {
    if (!m_isSDKInitialized) return;
    if (m_currentBanner != BannerType::NONE) DestroyBanner();
    // Covers a hidden banner: its m_currentBanner is NONE, so DestroyBanner was skipped although
    // the view still exists.
    if (m_bannerAd) m_bannerAd->Destroy();
    m_bannerAd.reset();
    for (services::FullScreenAdPtr* ad : {&m_interstitialAd, &m_rewardedAd, &m_rewardedInterstitialAd, &m_appOpenAd}) {
        if (*ad) (*ad)->Destroy();
        ad->reset();
    }
    // Gives the sound back and stops the close watch, since an ad destroyed here may have been on
    // screen.
    EndFullScreen();
    for (AdFormat f : {AdFormat::BANNER, AdFormat::INTERSTITIAL, AdFormat::REWARDED, AdFormat::REWARDED_INTERSTITIAL, AdFormat::APP_OPEN_AD})
        RaiseState(f, false);
}

void AdmobAdsSystem::OnDestroy() {
    // The views drawn for this adapter's ads go with it; the game gets its sound back.
    if (m_bannerAd) m_bannerAd->Destroy();
    for (services::FullScreenAdPtr* ad : {&m_interstitialAd, &m_rewardedAd, &m_rewardedInterstitialAd, &m_appOpenAd})
        if (*ad) (*ad)->Destroy();
    EndFullScreen();
}

}  // namespace Quorvel
