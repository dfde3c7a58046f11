// The first ad network's adapter: it starts the network's SDK with the child-directed settings,
// runs the banner's life cycle with its retry routine, keeps one ad of each full-screen format
// loaded ahead of need, shows them when the ads manager asks and every guard passes, and shows
// an app-open ad when the user comes back to the app (unless the app itself sent them away).
// Every setting is read from the ads manager; every SDK callback is handed to the main thread.
//
// Index
//   Types and class-level events
//   Fields (banner, then full-screen), in declaration order
//   IAdsSystem, first-network extras, the rest the manager calls
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ads/adapters/IAdsSystem.h"
#include "ads/manager/AdsTypes.h"
#include "engine/core/Core.h"
#include "services/adnetwork/AdNetwork.h"

namespace Quorvel {

class AdsManager;

class AdmobAdsSystem : public engine::Component, public IAdsSystem, public IAdmobExtras {
public:
    enum class BannerSize : int { STANDARD = 0, ADAPTIVE = 1 };

    // --- Delegate types and the class-level events (one list each, shared by all instances) ---
    using SDKInitialized = std::function<void()>;
    using LogSent = std::function<void(const std::string& log, AdLogContext context)>;
    using PaidEvent = std::function<void(const AdValue& advalue, const std::string& mediationAdapterClassName)>;
    using BannerLoaded = std::function<void()>;
    using BannerFailedToLoad = std::function<void()>;
    using BannerShown = std::function<void()>;
    using BannerClicked = std::function<void()>;
    using InterstitialLoaded = std::function<void()>;
    using InterstitialClosed = std::function<void()>;
    using InterstitialClicked = std::function<void()>;
    using RewardEarned = std::function<void()>;
    using RewardedLoaded = std::function<void()>;
    using RewardedClicked = std::function<void()>;
    using RewardedInterstitialLoaded = std::function<void()>;
    using RewardedInterstitialClicked = std::function<void()>;
    using AppOpenAdLoaded = std::function<void()>;
    using AppOpenAdClosed = std::function<void()>;
    using AppOpenAdClicked = std::function<void()>;
    using AdStateChanged = std::function<void(AdFormat format, bool isLoaded)>;
    static inline AdsSystemEvents events;

    // An app-open ad older than this no longer counts as loaded.
    static constexpr std::chrono::hours kAppOpenAdMaxAge{4};

    // --- Banner fields ---
    AdNetwork NetworkName() const override { return AdNetwork::ADMOB; }
    bool m_isBannerLoaded = false;
    BannerType m_currentBanner = BannerType::NONE;
    bool m_isBannerSystemRunning = false;
    bool m_isBannerShowing = false;
    engine::Coroutine m_bannerRequest;
    bool m_isSDKInitialized = false;
    // The sandbox network's test ad units (this platform, then the other mobile platform).
    static inline const std::string m_testAndroidInterstitialID = "sandbox-test/android/interstitial";
    static inline const std::string m_testAndroidBannerID = "sandbox-test/android/banner";
    static inline const std::string m_testAndroidCollapsibleBannerID = "sandbox-test/android/collapsible-banner";
    static inline const std::string m_testAndroidRewardedID = "sandbox-test/android/rewarded";
    static inline const std::string m_testAndroidRewardedInterstitialID = "sandbox-test/android/rewarded-interstitial";
    static inline const std::string m_testAndroidAppOpenAdID = "sandbox-test/android/app-open";
    static inline const std::string m_testiOSInterstitialID = "sandbox-test/ios/interstitial";
    static inline const std::string m_testiOSBannerID = "sandbox-test/ios/banner";
    static inline const std::string m_testiOSCollapsibleBannerID = "sandbox-test/ios/collapsible-banner";
    static inline const std::string m_testiOSRewardedID = "sandbox-test/ios/rewarded";
    static inline const std::string m_testiOSRewardedInterstitialID = "sandbox-test/ios/rewarded-interstitial";
    static inline const std::string m_testiOSAppOpenAdID = "sandbox-test/ios/app-open";
    PhasesAdId m_interstitialID, m_bannerID;
    std::string m_rewardedID, m_rewardedInterstitialID, m_appOpenAdID;
    services::BannerViewPtr m_bannerAd;

    // --- Full-screen fields ---
    std::optional<AdFormat> m_currentRequest;
    bool m_rewardedRequested = false;
    bool m_rewardedInterstitialRequested = false;
    float m_lastTimeInterAdRequested = 0;
    bool m_interstitialShowing = false;
    float m_lastTimeRewardedAdRequested = 0;
    bool m_rewardedShowing = false;
    float m_lastTimeRewardedInterstitialAdRequested = 0;
    bool m_rewardedInterstitialShowing = false;
    bool m_appOpenShowing = false;
    float m_lastTimeAppOpenAdRequested = 0;
    bool m_isShowingAppOpenAd = false;
    std::chrono::system_clock::time_point m_appOpenAdLoadTime{};
    bool m_appPausedInternally = false;
    services::FullScreenAdPtr m_interstitialAd, m_rewardedAd, m_rewardedInterstitialAd, m_appOpenAd;
    bool m_appJustLaunchedPause = true;

    // A full-screen ad whose close never comes is given up after this many seconds of real
    // time: the game gets its sound and its input back.
    float m_fullScreenCloseTimeoutSeconds = 45;
    // The UTC clock for app-open ages (tests move it).
    static inline std::function<std::chrono::system_clock::time_point()> utcNow = [] { return std::chrono::system_clock::now(); };

    // --- IAdsSystem ---
    void Initialize() override { InitAdsSystem(); }
    bool IsSDKInitialized() const override { return m_isSDKInitialized; }
    bool ShouldShowBanner() const override { return m_currentBanner != BannerType::NONE; }
    bool IsBannerShowing() const override { return m_isBannerShowing; }
    float GetBannerHeight() const override;
    void ShowBanner(bool collapsible) override;
    void HideBanner() override;
    void DestroyBanner() override;
    bool WillInterstitialBeShown() const override;
    bool IsInterstitialAdLoaded() const override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdLoaded() const override;
    void ShowRewarded() override;
    AdsSystemEvents& Events() override { return events; }

    // --- First-network extras ---
    void ShowRewardedInterstitial() override;
    bool CanShowRewardedInterstitial() const override { return IsRewardedInterstitialAdLoaded(); }
    bool IsRewardedInterstitialAdLoaded() const;
    bool IsAppOpenAdLoaded() const override;
    void ShowAppOpenAd() override;
    void SetAppPausedInternally() override { m_appPausedInternally = true; }

    // --- The rest ---
    void InitAdsSystem();
    void InitGoogleMobileAdsSDK();
    services::AdRequest RequestBuilder(bool collapsibleBanner) const;
    services::AdSize GetBannerSize() const;
    bool IsUsingAdFormat(AdFormat adFormat) const;
    void ShutDown();
    void RequestInterstitial();
    void RequestRewarded();
    void RequestRewardedInterstitial();
    void RequestAppOpenAd();
    // The resume handling; the engine calls it through OnApplicationPause.
    void HandleAppStateChanged(bool comingToForeground);

    static float BannerHeightFor(BannerSize size, bool tablet, float dpi, int screenHeight);

protected:
    bool WantsUpdate() const override { return true; }  // the request loop
    void Update() override;
    void OnApplicationPause(bool paused) override { HandleAppStateChanged(!paused); }
    void OnDestroy() override;

private:
    AdsManager* Manager() const;
    void Log(const std::string& text, AdLogContext context) const;
    void RaiseState(AdFormat format, bool loaded) const;
    // Hands an SDK callback to the main thread; it runs only while this adapter lives.
    std::function<void()> OnMain(std::function<void(AdmobAdsSystem&)> fn);
    void RequestBanner(bool collapsible);
    engine::Routine BannerRetry();
    void AttachBannerHandlers(const services::BannerViewPtr& view);
    void LoadFullScreen(AdFormat format, const std::string& id);
    void OnLoaded(AdFormat format, services::FullScreenAdPtr ad, std::optional<services::AdError> error);
    void AttachHandlers(AdFormat format, const services::FullScreenAdPtr& ad);
    void OnClosed(AdFormat format);
    void BeginFullScreen();
    void EndFullScreen();
    services::FullScreenAdPtr& Slot(AdFormat format);
    std::string PhaseName() const;
    const std::string& PhaseId(const PhasesAdId& ids) const;

    struct Seen;
    std::map<AdFormat, std::shared_ptr<Seen>> seen_;  // per format, the current ad's delivered callbacks
    bool initStarted_ = false;
    bool holdingGame_ = false;
    engine::Coroutine closeWatch_;
    engine::Routine CloseWatch(AdFormat format, services::FullScreenAdPtr ad);
};

}  // namespace Quorvel
