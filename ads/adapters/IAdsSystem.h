// The adapter contract: every ad network adapter is a component that fulfils IAdsSystem, so
// the ads manager can adopt whichever one serves this run without knowing its SDK.
//
// Index
//   Enumerations   AdNetwork, BannerType, AdLogContext, AdFormat (stored and compared as ints)
//   Events         AdsSystemEvents: the class-level notices an adapter class raises
//   Interface      IAdsSystem, in the order the manager relies on
#pragma once
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace Quorvel {

enum class AdNetwork : int { ADMOB = 0, LEVELPLAY = 1 };
enum class BannerType : int { NONE = 0, NORMAL = 1, COLLAPSIBLE = 2 };
enum class AdLogContext : int { GENERAL = 0, BANNER = 1, INTERSTITIAL = 2, REWARDED = 3, REWARDED_INTERSTITIAL = 4, APP_OPEN_AD = 5 };
enum class AdFormat : int { BANNER = 0, INTERSTITIAL = 1, REWARDED = 2, REWARDED_INTERSTITIAL = 3, APP_OPEN_AD = 4 };

const char* AdNetworkName(AdNetwork network);  // "ADMOB", "LEVELPLAY"; "UNKNOWN" outside the enumeration

// A revenue record of one impression, as an adapter hands it on. The attribution side reads the
// fields it knows; each network fills what its SDK gives.
struct AdValue {
    long long valueMicros = 0;
    std::string currencyCode;
    int precision = 0;
};
struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;                  // the format ("banner", "interstitial", ...)
    std::optional<double> revenue;       // US dollars; absent when the network gives none
    std::string instanceId, instanceName, auctionId, placement;
};

// The class-level notices of one adapter class: one list per notice, shared by every instance
// of that class. Adapters write no log lines of their own; each goes through OnLogSent.
struct AdsSystemEvents {
    engine::Event<> OnSDKInitialized;
    engine::Event<const std::string&, AdLogContext> OnLogSent;
    engine::Event<> OnBannerLoaded, OnBannerFailedToLoad, OnBannerShown, OnBannerClicked;
    engine::Event<> OnInterstitialLoaded, OnInterstitialClosed, OnInterstitialClicked;
    engine::Event<> OnRewardEarned, OnRewardedLoaded, OnRewardedClicked;
    engine::Event<AdFormat, bool> OnAdStateChanged;
    // first network only
    engine::Event<> OnRewardedInterstitialLoaded, OnRewardedInterstitialClicked;
    engine::Event<> OnAppOpenAdLoaded, OnAppOpenAdClosed, OnAppOpenAdClicked;
    engine::Event<const AdValue&, const std::string&> OnPaidEvent;
    // mediation network only
    engine::Event<const ImpressionData&> OnImpressionDataReady;
};

class IAdsSystem {
public:
    virtual ~IAdsSystem() = default;

    virtual AdNetwork NetworkName() const = 0;
    // Allows a first request of every format at once, reports each AdFormat as not loaded (in
    // declaration order), then starts the SDK's initialisation, at most once.
    virtual void Initialize() = 0;
    virtual bool IsSDKInitialized() const = 0;
    virtual bool ShouldShowBanner() const = 0;
    virtual bool IsBannerShowing() const = 0;
    virtual float GetBannerHeight() const = 0;      // fraction of the screen height; 0 when banners are off
    virtual void ShowBanner(bool collapsible) = 0;  // collapsible is honoured by the first network only
    virtual void HideBanner() = 0;                  // hidden, not dropped
    virtual void DestroyBanner() = 0;               // dropped, retries stopped, banner reported not loaded
    virtual bool WillInterstitialBeShown() const = 0;
    virtual bool IsInterstitialAdLoaded() const = 0;
    virtual void ShowInterstitialAd() = 0;
    virtual bool IsRewardedAdLoaded() const = 0;
    virtual void ShowRewarded() = 0;

    // The notices of this adapter's class (the same object for every instance of the class).
    virtual AdsSystemEvents& Events() = 0;
};

// The first network's members outside the contract, which the manager reaches only when that
// network serves. Its adapter implements both interfaces.
class IAdmobExtras {
public:
    virtual ~IAdmobExtras() = default;
    virtual void ShowRewardedInterstitial() = 0;
    virtual bool CanShowRewardedInterstitial() const = 0;
    virtual bool IsAppOpenAdLoaded() const = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void SetAppPausedInternally() = 0;
};

}  // namespace Quorvel
