// Creation, start-up, the initialization routine, the public operations, banner control,
// forwarding of the adapter's notices and the log.
#include "ads/manager/AdsManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ads/manager/SystemControlQRV.h"
#include "engine/core/Strings.h"
#include "engine/platform/HostBridge.h"
#include "engine/storage/Preferences.h"

namespace Quorvel {
namespace {

using engine::Trim;

PhasesAdId Trimmed(const PhasesAdId& ids) { return {Trim(ids.m_highCPM), Trim(ids.m_mediumCPM), Trim(ids.m_normalCPM)}; }

std::string Number(float v) {
    // Whole numbers read as whole numbers in the log ("30", not "30.000000").
    if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    // 2.5 prints as "2.500000" and is cut back to "2.5". A very small value such as 0.0000001
    // prints as "0.000000", loses its zeros up to the point and then the point itself, leaving
    // "0".
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Events that carry references need their types spelled out at the call. Deduction from the
// argument would give the plain type, which conflicts with the event's own.
template <typename... A> void RaiseIfHeard(engine::Event<A...>& e, A... args) {
    if (e.HasHandlers()) e.Raise(args...);
}

}  // namespace

// The three name functions have no default case, so a value outside the enumerators drops through
// to "UNKNOWN".
const char* AdNetworkName(AdNetwork network) {
    switch (network) {
        case AdNetwork::ADMOB: return "ADMOB";
        case AdNetwork::LEVELPLAY: return "LEVELPLAY";
    }
    return "UNKNOWN";
}

const char* AdPhaseName(AdPhase phase) {
    switch (phase) {
        case AdPhase::NO_ADS: return "NO_ADS";
        case AdPhase::HIGH_CPM: return "HIGH_CPM";
        case AdPhase::MEDIUM_CPM: return "MEDIUM_CPM";
        case AdPhase::NORMAL_CPM: return "NORMAL_CPM";
    }
    return "UNKNOWN";
}

const char* RegionName(Region region) {
    switch (region) {
        case Region::RUSSIA: return "RUSSIA";
        case Region::NON_RUSSIA: return "NON_RUSSIA";
    }
    return "UNKNOWN";
}

// The events are static and outlive any one manager. A new event has to be added here too, or its
// listeners survive the clear.
void AdsManager::ClearEvents() {
    OnConsentProcessCompleted.Clear();
    OnConsentFormModificationEnabled.Clear();
    OnAdPhaseChanged.Clear();
    OnRegionDetected.Clear();
    OnAdNetworkSelected.Clear();
    OnSDKInitialized.Clear();
    OnPaidEvent_Admob.Clear();
    OnPaidEvent_LevelPlay.Clear();
    OnLogSent.Clear();
    for (auto* e : {&OnBannerLoaded, &OnBannerFailedToLoad, &OnBannerShown, &OnBannerClicked, &OnInterstitialLoaded,
                    &OnInterstitialClosed, &OnInterstitialClicked, &OnRewardEarned, &OnRewardedLoaded, &OnRewardedClicked,
                    &OnRewardedInterstitialLoaded, &OnRewardedInterstitialClicked, &OnAppOpenAdLoaded, &OnAppOpenAdClosed,
                    &OnAppOpenAdClicked})
        e->Clear();
    OnAdStateChanged.Clear();
}

// --- Creation and start-up ---

void AdsManager::Awake() {
    // A second manager (a later scene's copy) takes itself off; the first keeps running.
    // When it is removed it is gone at once: nothing of it may be touched afterwards.
    engine::RegisterFirstOrRemoveComponent(Instance, this);
}

void AdsManager::Start() {
    // The host event can outlive this component, so the handler goes through a Ref instead of a
    // bare this.
    engine::Ref<AdsManager> self(this);
    lowMemoryToken_ = engine::HostBridge::lowMemory.Add([self] {
        if (AdsManager* m = self.get()) m->OnLowMemory();
    });
    StartCoroutine(RetrieveRemoteConfigData());
}

void AdsManager::OnDisable() {
    // The handlers go with the disable and are not added again on a later enable.
    UnregisterFromEvents();
}

void AdsManager::OnDestroy() {
    if (lowMemoryToken_) engine::HostBridge::lowMemory.Remove(lowMemoryToken_);
    lowMemoryToken_ = 0;
    UnregisterFromEvents();
    // Only the registered manager empties Instance. A duplicate on its way out must leave the
    // first one in place.
    if (Instance.get() == this) Instance = nullptr;
}

// The start-up chain begins here: overlay, stall detection, remote settings, then consent through
// Initialize. The overlay is made before the first Log call below, so that it can show the
// start-up lines as well.
engine::Routine AdsManager::RetrieveRemoteConfigData() {
    if (m_enableDebugger) {
        if (const engine::Template* overlay = engine::Resources::LoadTemplate("AdsManagerDebugger"))
            engine::GameObject::Instantiate(*overlay);
        else
            engine::Log::Warning("No AdsManagerDebugger template. Ads debug overlay cancelled");
        co_await engine::WaitForEndOfFrame{};
    }
    if (m_detectANR) {
        gameObject()->AddComponent<SystemControlQRV>();
        co_await engine::WaitForEndOfFrame{};
    }
    Log("Checking Firebase availability", AdLogContext::GENERAL, true);
    const float start = engine::Time::time();
    // The host is asked every 0.5 s for at most about 10 s, and start-up goes on either way. A
    // host with no isRemoteReady function counts as not ready, so it costs the whole wait.
    while (!(host.isRemoteReady && host.isRemoteReady()) && engine::Time::time() - start < MAX_WAIT_SECONDS)
        co_await engine::WaitForSeconds{WAIT_SECONDS_INTERVAL};
    GetAdsInfoFromRemoteConfig();
    Initialize();
}

void AdsManager::Initialize() { StartCoroutine(WaitForRemoteInfoAndUpdateConsentInfo()); }

// Consent is not asked for until m_adsInfoRetrieved is set. When it is already set on entry,
// UpdateConsentInfo follows without any wait.
engine::Routine AdsManager::WaitForRemoteInfoAndUpdateConsentInfo() {
    while (!m_adsInfoRetrieved) co_await engine::WaitForSeconds{1.0f};
    UpdateConsentInfo();
}

// The order matters. The adapter must exist before SetAdIds and RegisterToEvents, which both
// return early without one, and both must run before InitializeSDK, so that the IDs are in place
// and the adapter's OnSDKInitialized notice finds its handler.
engine::Routine AdsManager::InitializationCoroutine() {
    CompleteConsentProcess();
    m_adsSystem = AddAdsSystem();
    if (!m_adsSystem) {
        Log("AdsSystem could not be created, Ads will not be shown this session", AdLogContext::GENERAL, true);
        co_return;
    }
    co_await engine::WaitForEndOfFrame{};
    SetAdIds();
    RegisterToEvents();
    const float memoryGB = DeviceMemoryGB();
    Log("Device memory: " + Number(memoryGB) + " GB", AdLogContext::GENERAL, true);
    // For RUSSIA the whole block is skipped: the device is not classed by memory, the test
    // override does not apply and InitAdmobPhases is not called from here.
    if (m_locationInfo._region != Region::RUSSIA) {
        if (m_avoidNoAdsPhaseForTest) {
            // The test switch zeroes the three phase lengths for both device classes and cuts the
            // full-screen interval to one second. It changes only the record in memory.
            m_adsInfo.TimeNoAds = m_adsInfo.TimeHighCPM = m_adsInfo.TimeMediumCPM = 0;
            m_adsInfo.LowEndTimeNoAds = m_adsInfo.LowEndTimeHighCPM = m_adsInfo.LowEndTimeMediumCPM = 0;
            m_adsInfo.TimeBetweenFullScreenAds = 1;
        }
        Log("AdsInfo retrieved", AdLogContext::GENERAL, true);
        // The comparison is strict. With a limit of 2, a device reporting 1900 MB has about 1.86
        // GB and is low-end, while 2048 MB is exactly 2 GB and counts as high-end.
        m_isLowMemoryDevice = memoryGB < static_cast<float>(m_adsInfo.RAM_Limit_GB);
        Log("Time between fullscreen ads: " + Number(m_adsInfo.TimeBetweenFullScreenAds), AdLogContext::GENERAL, true);
        Log(std::string(m_isLowMemoryDevice ? "Low" : "High") + "-end device (Limit: " + std::to_string(m_adsInfo.RAM_Limit_GB) + "GB)",
            AdLogContext::GENERAL, true);
        Log("NoAds time. high-end: " + std::to_string(m_adsInfo.TimeNoAds) + ". low-end: " + std::to_string(m_adsInfo.LowEndTimeNoAds),
            AdLogContext::GENERAL, true);
        Log("HighCPM time. high-end: " + std::to_string(m_adsInfo.TimeHighCPM) + ". low-end: " + std::to_string(m_adsInfo.LowEndTimeHighCPM),
            AdLogContext::GENERAL, true);
        Log("MediumCPM time. high-end: " + std::to_string(m_adsInfo.TimeMediumCPM) + ". low-end: " +
                std::to_string(m_adsInfo.LowEndTimeMediumCPM),
            AdLogContext::GENERAL, true);
        if (m_adsSystem->NetworkName() == AdNetwork::ADMOB) InitAdmobPhases();
    }
    InitializeSDK();
}

void AdsManager::InitializeSDK() {
    // So that the first interstitial is not held back by the interval.
    m_lastTimeFullScreenAdShown = -m_adsInfo.TimeBetweenFullScreenAds;
    if (m_adsSystem && !m_adsSystem->IsSDKInitialized()) m_adsSystem->Initialize();
}

float AdsManager::DeviceMemoryGB() const {
    // The host's own function wins when one is set, which lets a test choose the memory size.
    // Otherwise the host bridge answers.
    const int mb = host.systemMemorySize ? host.systemMemorySize() : engine::HostBridge::systemMemorySize();
    return static_cast<float>(mb) * 0.0009765625f;
}

// Fills the trimmed copies that the ID getters return, for the chosen network only; the other
// network's copies keep their previous values. Trimming keeps stray spaces in the scene settings
// out of the IDs.
void AdsManager::SetAdIds() {
    if (!m_adsSystem) return;
    if (m_adsSystem->NetworkName() == AdNetwork::LEVELPLAY) {
        m_levelPlayAppKey = Trim(m_androidLevelPlayAppKey);
    } else {
        m_admobBannerID = Trimmed(m_admobIdsAndroid.m_banner);
        m_admobInterstitialID = Trimmed(m_admobIdsAndroid.m_interstitial);
        m_admobRewardedID = Trim(m_admobIdsAndroid.m_rewarded);
        m_admobRewardedInterstitialID = Trim(m_admobIdsAndroid.m_rewardedInterstitial);
        m_admobAppOpenAdID = Trim(m_admobIdsAndroid.m_appOpenAd);
    }
}

// --- The adapter's notices, re-raised as the manager's ---

void AdsManager::RegisterToEvents() {
    if (!m_adsSystem) return;
    // Earlier handlers are dropped first, so a second call cannot leave two sets that raise each
    // notice twice.
    UnregisterFromEvents();
    AdsSystemEvents& ev = m_adsSystem->Events();
    engine::Ref<AdsManager> self(this);
    // Ties one adapter event to one static event and stores the matching removal in
    // adapterUnsubscribe_. The target is held by reference, which works because it is static. The
    // source belongs to the adapter, so the stored removals have to run while the adapter still
    // exists.
    auto forward = [this](engine::Event<>& from, engine::Event<>& to) {
        const engine::EventToken t = from.Add([&to] { RaiseIfHeard(to); });
        adapterUnsubscribe_.push_back([&from, t] { from.Remove(t); });
    };
    {
        const engine::EventToken t = ev.OnSDKInitialized.Add([self] {
            AdsManager* m = self.get();
            if (!m) return;
            RaiseIfHeard(OnSDKInitialized);
            // A ShowBanner call made before the SDK was ready left its request in m_currentBanner,
            // and it is repeated now. Going through ShowBanner keeps the phase and reset gates in
            // force.
            if (m->m_currentBanner != BannerType::NONE) m->ShowBanner(m->m_currentBanner == BannerType::COLLAPSIBLE);
        });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnSDKInitialized.Remove(t); });
    }
    {
        const engine::EventToken t = ev.OnLogSent.Add([self](const std::string& text, AdLogContext context) {
            // The adapter's lines join the manager's own in Log, so listeners of OnLogSent need no
            // link to the adapter.
            if (AdsManager* m = self.get()) m->Log(text, context, true);
        });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnLogSent.Remove(t); });
    }
    forward(ev.OnBannerLoaded, OnBannerLoaded);
    forward(ev.OnBannerFailedToLoad, OnBannerFailedToLoad);
    forward(ev.OnBannerShown, OnBannerShown);
    forward(ev.OnBannerClicked, OnBannerClicked);
    forward(ev.OnInterstitialLoaded, OnInterstitialLoaded);
    forward(ev.OnInterstitialClosed, OnInterstitialClosed);
    forward(ev.OnInterstitialClicked, OnInterstitialClicked);
    forward(ev.OnRewardedLoaded, OnRewardedLoaded);
    forward(ev.OnRewardedClicked, OnRewardedClicked);
    {
        const engine::EventToken t = ev.OnAdStateChanged.Add([](AdFormat f, bool loaded) { RaiseIfHeard(OnAdStateChanged, f, loaded); });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnAdStateChanged.Remove(t); });
    }
    {
        // A reward goes to the stored callback or to the event, never both.
        const engine::EventToken t = ev.OnRewardEarned.Add([self] {
            AdsManager* m = self.get();
            // The callback stays stored after it has run. It is replaced or emptied by a later
            // show call, and once it is empty rewards go to the event.
            if (m && m->m_rewardedCallback) m->m_rewardedCallback();
            else RaiseIfHeard(OnRewardEarned);
        });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnRewardEarned.Remove(t); });
    }
    // Rewarded interstitials and app-open ads are forwarded for AdMob only. Revenue reports differ
    // as well: AdMob sends an AdValue with an adapter class name, the other branch sends
    // ImpressionData.
    if (m_adsSystem->NetworkName() == AdNetwork::ADMOB) {
        forward(ev.OnRewardedInterstitialLoaded, OnRewardedInterstitialLoaded);
        forward(ev.OnRewardedInterstitialClicked, OnRewardedInterstitialClicked);
        forward(ev.OnAppOpenAdLoaded, OnAppOpenAdLoaded);
        forward(ev.OnAppOpenAdClosed, OnAppOpenAdClosed);
        forward(ev.OnAppOpenAdClicked, OnAppOpenAdClicked);
        const engine::EventToken t = ev.OnPaidEvent.Add(
            [](const AdValue& v, const std::string& adapterClass) { RaiseIfHeard<const AdValue&, const std::string&>(OnPaidEvent_Admob, v, adapterClass); });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnPaidEvent.Remove(t); });
    } else {
        const engine::EventToken t =
            ev.OnImpressionDataReady.Add([](const ImpressionData& d) { RaiseIfHeard<const ImpressionData&>(OnPaidEvent_LevelPlay, d); });
        adapterUnsubscribe_.push_back([&ev, t] { ev.OnImpressionDataReady.Remove(t); });
    }
}

// Can be called repeatedly: OnDisable and OnDestroy both come here, and the second call finds an
// empty list.
void AdsManager::UnregisterFromEvents() {
    for (auto& undo : adapterUnsubscribe_) undo();
    adapterUnsubscribe_.clear();
}

// --- Banner control ---

void AdsManager::ShowBanner(bool collapsible) {
    // The request is recorded before the gates are tested. A call that is turned away still leaves
    // the wanted banner behind for ResetBannerSystem or the SDK-ready handler to show.
    m_currentBanner = collapsible ? BannerType::COLLAPSIBLE : BannerType::NORMAL;
    if (InNoAds() || m_isBannerResetRunning || !m_adsSystem) return;
    // Collapsible banners exist on the first network only.
    m_adsSystem->ShowBanner(m_adsSystem->NetworkName() == AdNetwork::LEVELPLAY ? false : collapsible);
}

void AdsManager::HideBanner() {
    // Recorded even during NO_ADS, when the adapter is not called, so that a later replay does not
    // bring back a banner the game has dismissed.
    m_currentBanner = BannerType::NONE;
    if (!InNoAds() && m_adsSystem) m_adsSystem->HideBanner();
}

void AdsManager::DestroyBanner() {
    m_currentBanner = BannerType::NONE;
    if (!InNoAds() && m_adsSystem) m_adsSystem->DestroyBanner();
}

bool AdsManager::IsBannerShowing() const { return m_adsSystem && m_adsSystem->IsBannerShowing(); }
bool AdsManager::ShouldShowBanner() const { return m_adsSystem && m_adsSystem->ShouldShowBanner(); }
float AdsManager::GetBannerHeight() const { return m_adsSystem ? m_adsSystem->GetBannerHeight() : 0.0f; }

// Takes the banner down for five seconds and then restores whatever is wanted by that time. It
// calls the adapter's DestroyBanner directly, because the manager's own would set m_currentBanner
// to NONE and lose the request. ShowBanner or HideBanner calls during the wait only change that
// record, apart from the hide also reaching the adapter, and the last one decides.
engine::Routine AdsManager::ResetBannerSystem() {
    m_isBannerResetRunning = true;
    if (m_adsSystem) m_adsSystem->DestroyBanner();
    co_await engine::WaitForSeconds{5.0f};
    // Has to be cleared before the ShowBanner call below, which would otherwise return at its own
    // gate.
    m_isBannerResetRunning = false;
    if (m_currentBanner != BannerType::NONE) ShowBanner(m_currentBanner == BannerType::COLLAPSIBLE);
}

// --- Full-screen formats ---

IAdmobExtras* AdsManager::Admob() const {
    // Gives null without an adapter, on another network, or when the adapter does not implement
    // IAdmobExtras. Callers test the pointer and then need no network check of their own.
    if (!m_adsSystem || m_adsSystem->NetworkName() != AdNetwork::ADMOB) return nullptr;
    return dynamic_cast<IAdmobExtras*>(m_adsSystem);
}

// An unset phase compares unequal to NO_ADS, so this gate stays open until a phase has been set.
bool AdsManager::IsInterstitialAdLoaded() const { return !InNoAds() && m_adsSystem && m_adsSystem->IsInterstitialAdLoaded(); }
bool AdsManager::WillInterstitialBeShown() const { return !InNoAds() && m_adsSystem && m_adsSystem->WillInterstitialBeShown(); }
void AdsManager::ShowInterstitialAd() {
    if (!InNoAds() && m_adsSystem) m_adsSystem->ShowInterstitialAd();
}
// Rewarded ads are not held back by the NO_ADS phase, unlike interstitials and app-open ads.
bool AdsManager::IsRewardedAdLoaded() const { return m_adsSystem && m_adsSystem->IsRewardedAdLoaded(); }
void AdsManager::ShowRewarded() {
    // Without this, a callback from an earlier call would receive the reward of this one and
    // OnRewardEarned would stay silent.
    m_rewardedCallback = nullptr;
    if (m_adsSystem) m_adsSystem->ShowRewarded();
}
void AdsManager::ShowRewarded(std::function<void()> callback) {
    // Stored before the adapter is asked, so it is in place even if the reward notice comes during
    // the ShowRewarded call.
    m_rewardedCallback = std::move(callback);
    if (m_adsSystem) m_adsSystem->ShowRewarded();
}
bool AdsManager::IsRewardedInterstitialAdLoaded() const {
    IAdmobExtras* a = Admob();
    return a && a->CanShowRewardedInterstitial();
}
void AdsManager::ShowRewardedInterstitial() {
    if (IAdmobExtras* a = Admob()) {
        m_rewardedCallback = nullptr;
        a->ShowRewardedInterstitial();
    }
}
void AdsManager::ShowRewardedInterstitial(std::function<void()> callback) {
    // The callback form asks for the rewarded format, on either network.
    m_rewardedCallback = std::move(callback);
    if (m_adsSystem) m_adsSystem->ShowRewarded();
}
bool AdsManager::IsAppOpenAdLoaded() const {
    IAdmobExtras* a = Admob();
    return !InNoAds() && a && a->IsAppOpenAdLoaded();
}
void AdsManager::ShowAppOpenAd() {
    if (InNoAds()) return;
    if (IAdmobExtras* a = Admob()) a->ShowAppOpenAd();
}
void AdsManager::SetAppPausedInternally() {
    if (IAdmobExtras* a = Admob()) a->SetAppPausedInternally();
}

// --- Queries ---

bool AdsManager::IsSDKInitialized() const { return m_adsSystem && m_adsSystem->IsSDKInitialized(); }

std::optional<AdNetwork> AdsManager::GetSelectedAdNetwork() const {
    if (!m_adsSystem) return std::nullopt;
    return m_adsSystem->NetworkName();
}

bool AdsManager::IsUsingAdFormat(AdFormat adFormat) const {
    switch (adFormat) {
        case AdFormat::INTERSTITIAL: return m_useInterstitial;
        case AdFormat::REWARDED: return m_useRewarded;
        case AdFormat::REWARDED_INTERSTITIAL: return m_useRewardedInterstitial;
        case AdFormat::APP_OPEN_AD: return m_useAppOpenAd;
        // BANNER and any value without a case of its own are answered by the banner switch.
        default: return m_useBanner;
    }
}

bool AdsManager::IsTablet(int width, int height, float dpi) {
    // Keeps the divisions below away from zero. A screen with an unknown size or density counts as
    // no tablet.
    if (width <= 0 || height <= 0 || dpi <= 0) return false;
    const float longSide = static_cast<float>(std::max(width, height));
    const float shortSide = static_cast<float>(std::min(width, height));
    const float w = static_cast<float>(width) / dpi, h = static_cast<float>(height) / dpi;
    // Both tests must hold. 2048 x 1536 at 264 dpi has a ratio of 1.33 and a diagonal of about 9.7
    // inches, so it is a tablet. 1920 x 1080 at 400 dpi passes the ratio with 1.78 but measures
    // only 5.5 inches, and 2400 x 1080 already fails on its ratio of 2.22.
    return longSide / shortSide < 2.0f && std::sqrt(w * w + h * h) > 6.5f;
}

bool AdsManager::IsTablet() { return IsTablet(engine::Screen::width(), engine::Screen::height(), engine::Screen::dpi()); }

// --- Log ---

void AdsManager::Log(const std::string& text, AdLogContext context, bool writeToEngineLog) {
    if (writeToEngineLog) engine::Log::Info(text);
    // Listeners get the line whatever writeToEngineLog says. A listener that calls Log from its
    // own handler would be entered again by that call.
    RaiseIfHeard<const std::string&, AdLogContext>(OnLogSent, text, context);
}

}  // namespace Quorvel
