// The mediation network's adapter: drives the mediation SDK, which picks among many networks on
// its own, for banners, interstitials and rewarded ads. Every setting is read from the ads
// manager; the SDK loads rewarded ads by itself, holds one banner and answers whether an ad is
// ready. Its notices are class-level, like every adapter's.
#pragma once
#include <string>

#include "ads/adapters/IAdsSystem.h"
#include "ads/manager/AdsTypes.h"
#include "engine/core/Core.h"
#include "services/mediation/MediationSdk.h"

namespace Quorvel {

class AdsManager;

class LevelPlayAdsSystem : public engine::Component, public IAdsSystem {
public:
    // --- Class-level events ---
    using SDKInitialized = std::function<void()>;
    using LogSent = std::function<void(const std::string& log, AdLogContext context)>;
    using ImpressionDataReadyEvent = std::function<void(const ImpressionData& impressionData)>;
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
    using AdStateChanged = std::function<void(AdFormat format, bool isLoaded)>;
    static inline AdsSystemEvents events;  // OnSDKInitialized, OnLogSent, ... (the mediation ones)

    // --- Fields ---
    AdNetwork NetworkName() const override { return AdNetwork::LEVELPLAY; }
    services::MediationBannerPosition m_bannerPosition = services::MediationBannerPosition::BOTTOM;
    services::MediationBannerSize m_bannerSize = services::MediationBannerSize::SMART;
    bool m_isBannerLoaded = false;
    bool m_showBanner = false;
    bool m_isBannerSystemRunning = false;
    bool m_isBannerShowing = false;
    engine::Coroutine m_bannerRequest;
    float m_lastTimeInterAdRequested = 0;
    bool m_interstitialShowing = false;
    bool m_isSDKInitialized = false;

    // --- IAdsSystem ---
    void Initialize() override;
    bool IsSDKInitialized() const override { return m_isSDKInitialized; }
    bool ShouldShowBanner() const override { return m_showBanner; }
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

    // The banner height rule on a given screen (fraction of its height in pixels).
    static float BannerHeight(services::MediationBannerSize size, float dpi, int screenHeight);

    bool WantsUpdate() const override { return true; }
    void OnApplicationPause(bool paused) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void InitLevelPlaySDK();
    void RequestInterstitial();
    void RequestBanner();
    engine::Routine BannerRetry();
    void Subscribe();
    void Log(const std::string& text, AdLogContext context);
    void StateChanged(AdFormat format, bool loaded);
    AdsManager* Manager() const;
    services::IMediationSdk& Sdk() const;

    // SDK event handlers
    void OnInitialized();
    void OnBannerLoadedEvent();
    void OnBannerLoadFailedEvent(const services::MediationError& error);

    std::vector<std::function<void()>> unsubscribe_;
    bool initStarted_ = false;
};

}  // namespace Quorvel
