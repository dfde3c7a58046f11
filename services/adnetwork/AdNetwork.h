// The ad network SDK as the first ads adapter sees it: a global request configuration, start-up
// with a completion callback, banner views, the four full-screen formats and their events,
// request extras, response information and paid values. A phone SDK binding can implement
// this; SandboxAdNetwork is the desktop one.
//
// Like a real SDK, an implementation may call every callback on a thread of its own: callers
// hand them to the main thread themselves.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace services {

enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* AdKindName(AdKind kind);  // "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open"

enum class ChildDirectedTag { Unspecified, True, False };
enum class MaxAdContentRating { Unspecified, G, PG, T, MA };

struct RequestConfiguration {
    ChildDirectedTag tagForChildDirectedTreatment = ChildDirectedTag::Unspecified;
    ChildDirectedTag tagForUnderAgeOfConsent = ChildDirectedTag::Unspecified;
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
};

struct AdRequest {
    std::map<std::string, std::string> extras;  // network extras, e.g. "npa" = "1"
};

struct AdError {
    int code = 0;
    std::string message;
    std::string ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }
};

struct PaidValue {
    long long valueMicros = 0;
    std::string currencyCode;
    int precision = 0;
};

struct ResponseInfo {
    std::string mediationAdapterClassName;  // the adapter that served the ad
    std::string responseId;
};

struct AdSize {
    int width = 320;   // density-independent points; -1: the full screen width
    int height = 50;
    bool adaptive = false;
    static AdSize Banner() { return {320, 50, false}; }
    static AdSize Leaderboard() { return {728, 90, false}; }
    static AdSize AnchoredAdaptive(int widthPoints) { return {widthPoints, 0, true}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* AdPositionName(AdPosition position);

// The events a banner view reports; any may be empty.
struct BannerEvents {
    std::function<void()> loaded;
    std::function<void(std::optional<AdError>)> failedToLoad;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> opened;  // full-screen content opened
    std::function<void()> closed;  // full-screen content closed
    std::function<void(PaidValue)> paid;
};

class IBannerView {
public:
    virtual ~IBannerView() = default;
    virtual void SetEvents(BannerEvents events) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
};

struct FullScreenEvents {
    std::function<void()> opened;
    std::function<void(std::optional<AdError>)> failedToShow;
    std::function<void()> impression;
    std::function<void()> closed;
    std::function<void()> clicked;
    std::function<void(PaidValue)> paid;
};

class IFullScreenAd {
public:
    virtual ~IFullScreenAd() = default;
    virtual AdKind kind() const = 0;
    virtual void SetEvents(FullScreenEvents events) = 0;
    virtual bool CanShowAd() const = 0;
    // `reward` is called when the user has earned it (rewarded formats only).
    virtual void Show(std::function<void()> reward) = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
};

using BannerViewPtr = std::shared_ptr<IBannerView>;
using FullScreenAdPtr = std::shared_ptr<IFullScreenAd>;

class IAdNetwork {
public:
    using InitCallback = std::function<void()>;
    using LoadCallback = std::function<void(FullScreenAdPtr ad, std::optional<AdError> error)>;
    virtual ~IAdNetwork() = default;

    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual RequestConfiguration requestConfiguration() const = 0;
    virtual void SetAppPauseOnBackground(bool pause) = 0;  // honoured by one mobile platform only
    virtual void Initialize(InitCallback done) = 0;
    virtual std::string pluginVersion() const = 0;

    virtual BannerViewPtr CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
    virtual void Load(AdKind kind, const std::string& adUnitId, const AdRequest& request, LoadCallback done) = 0;
};

class AdNetworks {
public:
    static IAdNetwork& network();  // the sandbox, made on first use, unless one is installed
    static void Install(std::shared_ptr<IAdNetwork> network);
    static void Reset();
};

}  // namespace services
