// The ad mediation SDK as the ads library sees it: text metadata, its events, integration
// validation, initialisation with an app key, one banner (load, display, hide, destroy),
// interstitials (load, ready, show), rewarded ads that it loads by itself (available, show), the
// app's pause state, and its own versions. A phone SDK binding can implement this;
// SandboxMediationSdk is the desktop one. Every event reaches its listeners on the main thread.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace services {

enum class MediationBannerPosition : int { TOP = 1, BOTTOM = 2 };
enum class MediationBannerSize : int { STANDARD = 0, LARGE = 1, RECTANGLE = 2, SMART = 3 };

struct MediationError {
    int code = 0;
    std::string description;
    std::string ToString() const { return "code: " + std::to_string(code) + ", description: " + description; }
};

// The revenue of one impression, as the network reports it.
struct MediationImpressionData {
    std::string adNetwork;
    std::string adUnit;
    double revenue = 0;
};

struct MediationEvents {
    engine::Event<> OnInitialized;
    engine::Event<const MediationImpressionData&> OnImpressionDataReady;
    engine::Event<> OnBannerLoaded, OnBannerClicked, OnBannerScreenPresented, OnBannerScreenDismissed, OnBannerLeftApplication;
    engine::Event<const MediationError&> OnBannerLoadFailed;
    engine::Event<> OnInterstitialReady, OnInterstitialOpened, OnInterstitialClicked, OnInterstitialShowSucceeded, OnInterstitialClosed;
    engine::Event<const MediationError&> OnInterstitialLoadFailed, OnInterstitialShowFailed;
    engine::Event<> OnRewardedOpened, OnRewardedClosed, OnRewardedAvailable, OnRewardedUnavailable, OnRewardedRewarded, OnRewardedClicked;
    engine::Event<const MediationError&> OnRewardedShowFailed;
};

class IMediationSdk {
public:
    virtual ~IMediationSdk() = default;

    virtual MediationEvents& events() = 0;
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    virtual void ValidateIntegration() = 0;
    virtual void Init(const std::string& appKey) = 0;

    virtual void LoadBanner(MediationBannerSize size, MediationBannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;

    virtual bool IsRewardedAvailable() const = 0;
    virtual void ShowRewarded(const std::string& placement = "") = 0;

    virtual void OnApplicationPause(bool paused) = 0;
    virtual std::string PluginVersion() const = 0;
    virtual std::string EngineVersion() const = 0;
};

class MediationServices {
public:
    static IMediationSdk& sdk();  // the sandbox, made on first use, unless one is installed
    static void Install(std::shared_ptr<IMediationSdk> sdk);
    static void Reset();
};

}  // namespace services
