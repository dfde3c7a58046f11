// The ads manager: the one entry point through which the game uses advertising. It reads its
// settings record from remote configuration, gathers consent, chooses one adapter for the run
// from the region and the stall history, and forwards the game's requests to it under its own
// gates (the ad phase, the per-format switches). Every line of the library goes through Log.
//
// Index
//   Constants, settings (scene fields), run-time state
//   Settings record     RemoteConfigStructure, ActionsWithANR
//   Events              class-level, raised on the main thread only when they have listeners
//   Public operations   banner, interstitial, rewarded, app-open, queries, consent, device health
//   Wiring              AdsHost (analytics and device seams), adapter factories
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ads/adapters/IAdsSystem.h"
#include "ads/manager/AdsTypes.h"
#include "engine/core/Core.h"
#include "services/consent/ConsentService.h"

namespace Quorvel {

class SystemControlQRV;

// What the manager needs from the layers around it, given by the app or the game; tests set
// their own. A missing function reads as "nothing there".
struct AdsHost {
    std::function<bool()> isRemoteReady;                                 // remote values fetched and active
    std::function<bool(int memoryMB, const std::string& model)> sendLowMemory;  // false: no analytics manager
    std::function<bool(int count)> sendAnr;                              // false: no analytics manager
    std::function<int()> systemMemorySize;                               // MB; default the host bridge
    std::function<std::string()> deviceModel;                            // default the host bridge
    std::function<std::optional<std::string>()> countryCode;             // default the host bridge's locale
};

class AdsManager : public engine::Component {
public:
    // --- Constants ---
    static inline const std::string REMOTE_CONFIG_JSON_NAME = "AdSettings";
    static inline const std::string PLAYED_TIME_PPKEY = "iMt8G8)@GGYewnUur6+q69%";
    static constexpr float WAIT_SECONDS_INTERVAL = 0.5f;
    static constexpr float MAX_WAIT_SECONDS = 10.0f;

    enum class ActionsWithANR : int { NONE = 0, CHANGE_TO_LEVELPLAY = 1, NOADS = 2 };

    // --- The remote settings record ("AdSettings") ---
    struct RemoteConfigStructure {
        int TimeNoAds = 100;
        int TimeHighCPM = 100;
        int TimeMediumCPM = 100;
        int RAM_Limit_GB = 2;
        int LowEndTimeNoAds = 200;
        int LowEndTimeHighCPM = 200;
        int LowEndTimeMediumCPM = 200;
        float TimeBetweenFullScreenAds = 30;
        int ActionWithANR = 0;
        int NativeAdOrder = -1;

        void RemoveNegatives();
        int GetTimeNoAds(bool isLowMemoryDevice) const { return isLowMemoryDevice ? LowEndTimeNoAds : TimeNoAds; }
        int GetTimeHighCPM(bool isLowMemoryDevice) const { return isLowMemoryDevice ? LowEndTimeHighCPM : TimeHighCPM; }
        int GetTimeMediumCPM(bool isLowMemoryDevice) const { return isLowMemoryDevice ? LowEndTimeMediumCPM : TimeMediumCPM; }
        // Members by field name, in any order; absent ones keep their defaults, others are
        // ignored. Empty text gives no record; text that is not a JSON object throws.
        static std::optional<RemoteConfigStructure> FromJson(const std::string& text);
    };

    // --- Settings (the scene's; content/services/ads.json in this game) ---
    bool m_enableDebugger = false;
    bool m_testAds = false;
    bool m_avoidNoAdsPhaseForTest = false;
    services::DebugGeography m_debugGeography = services::DebugGeography::EEA;
    bool m_forceDebugRegion = false;
    Region m_debugRegion = Region::RUSSIA;
    bool m_tagForChildDirectedTreatment = true;  // a children's game: every request is child-directed
    bool m_detectANR = true;
    bool m_useBanner = false, m_useInterstitial = false, m_useRewarded = false, m_useRewardedInterstitial = false;
    bool m_useAppOpenAd = false;  // not allowed in the stores' family programmes
    float m_timeBetweenAdRequests = 5;
    ::Quorvel::AdmobBannerPosition m_admobBannerPosition = ::Quorvel::AdmobBannerPosition::BOTTOM;
    ::Quorvel::AdmobBannerSize m_admobBannerSize = ::Quorvel::AdmobBannerSize::ADAPTIVE;
    int m_appOpenAdFrequency = 2;
    PlacementIds m_admobIdsAndroid;
    PlacementIds_iOS m_admobIdsIOS;
    std::string m_androidLevelPlayAppKey;
    std::string m_iOSLevelPlayAppKey;
    ::Quorvel::LevelPlayBannerPosition m_levelPlayBannerPosition = ::Quorvel::LevelPlayBannerPosition::BOTTOM;
    ::Quorvel::LevelPlayBannerSize m_levelPlayBannerSize = ::Quorvel::LevelPlayBannerSize::SMART;

    // --- Run-time state ---
    static inline engine::Ref<AdsManager> Instance;
    IAdsSystem* m_adsSystem = nullptr;
    bool m_isAdNetworkSelected = false;
    ::Quorvel::LocationInfo m_locationInfo;
    bool m_hasLowMemoryWarning = false;
    std::optional<AdPhase> m_currentAdPhase;
    float m_lastTimeFullScreenAdShown = 0;
    RemoteConfigStructure m_adsInfo;
    bool m_isLowMemoryDevice = false;
    int m_lastStoredTime = 0;
    engine::Coroutine m_phasesCoroutine;
    std::function<void()> m_rewardedCallback;
    BannerType m_currentBanner = BannerType::NONE;
    bool m_isBannerResetRunning = false;
    bool m_checkForAppOpenAdAtStartup = true;
    PhasesAdId m_admobBannerID, m_admobInterstitialID;
    std::string m_admobRewardedID, m_admobRewardedInterstitialID, m_admobAppOpenAdID;
    std::string m_levelPlayAppKey;
    bool m_adsInfoRetrieved = false;
    services::ConsentFormPtr m_consentForm;
    bool m_userUnderGDPR = false;
    bool m_isConsentFormModificationEnabled = false;
    bool m_isConsentProcessCompleted = false;

    // --- Read-only properties ---
    const ::Quorvel::LocationInfo& LocationInfo() const { return m_locationInfo; }
    bool TestAds() const { return m_testAds; }
    bool TagForChildDirectedTreatment() const { return m_tagForChildDirectedTreatment; }
    std::optional<AdPhase> CurrentAdPhase() const { return m_currentAdPhase; }
    float TimeBetweenFullScreenAdShow() const { return m_adsInfo.TimeBetweenFullScreenAds; }
    const RemoteConfigStructure& AdsInfo() const { return m_adsInfo; }
    bool UseBanner() const { return m_useBanner; }
    bool UseInterstitial() const { return m_useInterstitial; }
    bool UseRewarded() const { return m_useRewarded; }
    bool UseRewardedInterstitial() const { return m_useRewardedInterstitial; }
    bool UseAppOpenAd() const { return m_useAppOpenAd; }
    float TimeBetweenAdRequests() const { return m_timeBetweenAdRequests; }
    ::Quorvel::AdmobBannerPosition AdmobBannerPosition() const { return m_admobBannerPosition; }
    ::Quorvel::AdmobBannerSize AdmobBannerSize() const { return m_admobBannerSize; }
    const PhasesAdId& AdmobBannerID() const { return m_admobBannerID; }
    const PhasesAdId& AdmobInterstitialID() const { return m_admobInterstitialID; }
    const std::string& AdmobRewardedID() const { return m_admobRewardedID; }
    const std::string& AdmobRewardedInterstitialID() const { return m_admobRewardedInterstitialID; }
    const std::string& AdmobAppOpenAdID() const { return m_admobAppOpenAdID; }
    const std::string& LevelPlayAppKey() const { return m_levelPlayAppKey; }
    ::Quorvel::LevelPlayBannerPosition LevelPlayBannerPosition() const { return m_levelPlayBannerPosition; }
    ::Quorvel::LevelPlayBannerSize LevelPlayBannerSize() const { return m_levelPlayBannerSize; }
    bool IsUserUnderGDPR() const { return m_userUnderGDPR; }
    bool IsConsentProcessCompleted() const { return m_isConsentProcessCompleted; }

    // --- Events (class-level; listeners may sign up before the manager exists) ---
    using ConsentProcessCompleted = std::function<void()>;
    using ConsentFormModificationEnabled = std::function<void()>;
    using AdPhaseChanged = std::function<void(std::optional<AdPhase> adPhase)>;
    using RegionDetected = std::function<void(Region currentRegion)>;
    using AdNetworkSelected = std::function<void(std::optional<AdNetwork> selectedNetwork)>;
    using SDKInitialized = std::function<void()>;
    using Admob_PaidEvent = std::function<void(const AdValue& advalue, const std::string& mediationAdapterClassName)>;
    using LevelPlay_ImpressionDataReadyEvent = std::function<void(const ImpressionData& impressionData)>;
    using LogSent = std::function<void(const std::string& log, AdLogContext context)>;
    using AdStateChanged = std::function<void(AdFormat format, bool isLoaded)>;

    static inline engine::Event<> OnConsentProcessCompleted;
    static inline engine::Event<> OnConsentFormModificationEnabled;
    static inline engine::Event<std::optional<AdPhase>> OnAdPhaseChanged;
    static inline engine::Event<Region> OnRegionDetected;
    static inline engine::Event<std::optional<AdNetwork>> OnAdNetworkSelected;
    static inline engine::Event<> OnSDKInitialized;
    static inline engine::Event<const AdValue&, const std::string&> OnPaidEvent_Admob;
    static inline engine::Event<const ImpressionData&> OnPaidEvent_LevelPlay;
    static inline engine::Event<const std::string&, AdLogContext> OnLogSent;
    static inline engine::Event<> OnBannerLoaded, OnBannerFailedToLoad, OnBannerShown, OnBannerClicked;
    static inline engine::Event<> OnInterstitialLoaded, OnInterstitialClosed, OnInterstitialClicked;
    static inline engine::Event<> OnRewardEarned, OnRewardedLoaded, OnRewardedClicked;
    static inline engine::Event<> OnRewardedInterstitialLoaded, OnRewardedInterstitialClicked;
    static inline engine::Event<> OnAppOpenAdLoaded, OnAppOpenAdClosed, OnAppOpenAdClicked;
    static inline engine::Event<AdFormat, bool> OnAdStateChanged;
    static void ClearEvents();  // drops every listener (between tests)

    // --- Banner ---
    void ShowBanner(bool collapsible);
    void HideBanner();
    void DestroyBanner();
    bool IsBannerShowing() const;
    bool ShouldShowBanner() const;
    float GetBannerHeight() const;

    // --- Full-screen formats ---
    bool IsInterstitialAdLoaded() const;
    bool WillInterstitialBeShown() const;
    void ShowInterstitialAd();
    bool IsRewardedAdLoaded() const;
    void ShowRewarded();
    void ShowRewarded(std::function<void()> callback);
    bool IsRewardedInterstitialAdLoaded() const;
    void ShowRewardedInterstitial();
    void ShowRewardedInterstitial(std::function<void()> callback);
    int GetAppOpenAdFrequency() const { return m_appOpenAdFrequency; }
    bool IsAppOpenAdLoaded() const;
    void ShowAppOpenAd();
    void SetAppPausedInternally();

    // --- Queries ---
    bool IsSDKInitialized() const;
    bool IsAdNetworkSelected() const { return m_isAdNetworkSelected; }
    std::optional<AdNetwork> GetSelectedAdNetwork() const;
    bool IsUsingAdFormat(AdFormat adFormat) const;
    static bool IsTablet();
    static bool IsTablet(int width, int height, float dpi);

    // --- Start-up ---
    void Initialize();
    void Log(const std::string& text, AdLogContext context, bool writeToEngineLog);

    // --- Consent ---
    void UpdateConsentInfo();
    void OnConsentInfoUpdated(const services::FormResult& error);
    void EnableConsentModification();
    bool IsConsentFormModificationEnabled() const { return m_isConsentFormModificationEnabled; }
    void ShowConsentForm();
    void LoadConsentForm();
    void OnConsentFormLoaded(services::ConsentFormPtr consentForm, const services::FormResult& error);
    void OnShowForm(const services::FormResult& error);
    void CompleteConsentProcess();

    // --- Settings record and phases ---
    void GetAdsInfoFromRemoteConfig();
    void InitAdmobPhases();
    engine::Routine ElapsedTimeCoroutine(int saveIntervalSeconds);

    // --- Region, network choice, device health ---
    ::Quorvel::LocationInfo GetLocationInfo();
    IAdsSystem* AddAdsSystem();
    void EmergencyStopShowingAds();
    void OnLowMemory();
    void ForceLowMemoryEvent() { OnLowMemory(); }
    void ForceANR(engine::Component* button);
    SystemControlQRV* tracker() const;

    // --- Wiring ---
    static inline AdsHost host;
    // Makes the adapter of a network on the manager's object; a network with no factory gets none.
    using AdapterFactory = std::function<IAdsSystem*(engine::GameObject& owner)>;
    static inline std::map<AdNetwork, AdapterFactory> adapterFactories;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine RetrieveRemoteConfigData();
    engine::Routine WaitForRemoteInfoAndUpdateConsentInfo();
    engine::Routine InitializationCoroutine();
    engine::Routine ResetBannerSystem();
    void SetAdIds();
    void RegisterToEvents();
    void UnregisterFromEvents();
    void InitializeSDK();
    bool InNoAds() const { return m_currentAdPhase == AdPhase::NO_ADS; }
    IAdmobExtras* Admob() const;
    void PhaseBounds(long long& a, long long& b, long long& c) const;
    float DeviceMemoryGB() const;
    void RaiseIfHeardPhase(AdPhase phase);

    int lowMemoryToken_ = 0;
    std::vector<std::function<void()>> adapterUnsubscribe_;
};

}  // namespace Quorvel
