// The desktop stand-in for the ad mediation SDK. It answers through its own main-thread queue
// (events wait there until the frame drains them, after a scripted latency), loads rewarded ads
// by itself from the moment it is initialised, holds a single banner, and writes every request,
// fill, show, close, click, reward and impression to the shared ad request log. Tests script
// fills, failures, latency and what the viewer does; the desktop app draws clearly labelled test
// ads through a presenter (MediationTestAdViews) and never opens a link. While a full-screen ad
// is up the game's audio is held (apart from the game's own sound switch); it comes back when
// the ad closes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/mediation/MediationSdk.h"

namespace services {

// What the sandbox draws. Missing functions draw nothing; a full-screen ad without a presenter
// is closed by the script.
struct MediationPresenter {
    // Shows (or moves) the banner strip, or hides it when `visible` is false.
    std::function<void(bool visible, MediationBannerPosition, MediationBannerSize, std::function<void()> clicked)> banner;
    std::function<void()> destroyBanner;
    // Shows a full-screen test ad of `format` ("interstitial", "rewarded"); `closed(watched)` once.
    std::function<void(const std::string& format, std::function<void(bool watched)> closed, std::function<void()> clicked)> fullScreen;
};

// Made with std::make_shared: its queue and its views reach it through weak references.
class SandboxMediationSdk : public IMediationSdk, public std::enable_shared_from_this<SandboxMediationSdk> {
public:
    static inline const std::string kNetwork = "LEVELPLAY";

    struct Script {
        float latencySeconds = 0.3f;       // from a load to its answer (game time)
        int bannerFailures = 0;            // the next n banner loads fail
        int interstitialFailures = 0;      // the next n interstitial loads fail
        bool rewardedFill = true;          // false: rewarded ads never become available
        bool showFails = false;            // every show fails with an error
        float fullScreenSeconds = 0.5f;    // without a presenter: how long a full-screen ad stays up
        bool watchedToEnd = true;          // without a presenter: a rewarded ad earns its reward
    };

    SandboxMediationSdk();
    ~SandboxMediationSdk() override;
    Script script;
    MediationPresenter presenter;

    MediationEvents& events() override { return events_; }
    void SetMetaData(const std::string& key, const std::string& value) override;
    void ValidateIntegration() override;
    void Init(const std::string& appKey) override;
    void LoadBanner(MediationBannerSize size, MediationBannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return interstitialReady_; }
    void ShowInterstitial() override;
    bool IsRewardedAvailable() const override { return rewardedAvailable_; }
    void ShowRewarded(const std::string& placement = "") override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }
    std::string PluginVersion() const override { return "8.0.0-sandbox"; }
    std::string EngineVersion() const override { return "1.0"; }

    // --- What tests read ---
    std::map<std::string, std::string> metaData;
    int initCalls = 0, bannerLoads = 0, interstitialLoads = 0, validations = 0, bannerDisplays = 0;
    bool bannerVisible() const { return bannerVisible_; }
    bool bannerHeld() const { return bannerHeld_; }
    bool fullScreenUp() const { return fullScreenUp_; }
    bool paused() const { return paused_; }
    // The user taps the banner (desktop: the strip; tests: here).
    void ClickBanner();
    // Delivers every queued event that is due (the frame does this once).
    void Drain();

private:
    void Post(std::function<void()> fn, float delaySeconds = 0);
    std::function<void()> WeakCall(std::function<void(SandboxMediationSdk&)> fn);
    void Record(const std::string& event, const std::string& format, bool request = false);
    bool ChildDirected() const;
    void RequestRewarded();
    void ShowFullScreen(const std::string& format);
    void CloseFullScreen(const std::string& format, bool watched);

    struct Queued {
        double due;
        std::function<void()> fn;
    };
    MediationEvents events_;
    std::mutex queueMutex_;
    std::vector<Queued> queue_;
    int hook_ = 0;
    bool initialised_ = false;
    bool interstitialReady_ = false, interstitialLoading_ = false;
    bool rewardedAvailable_ = false, rewardedLoading_ = false;
    bool bannerHeld_ = false, bannerVisible_ = false;
    int bannerGeneration_ = 0;  // a load answered after a destroy or a newer load is dropped
    MediationBannerSize bannerSize_ = MediationBannerSize::SMART;
    MediationBannerPosition bannerPosition_ = MediationBannerPosition::BOTTOM;
    bool fullScreenUp_ = false;
    bool paused_ = false;
    std::string appKey_;
};

// The desktop app's test ads, drawn with the engine's UI over every scene: a labelled strip for
// the banner, and a full-screen card with a close button that takes every touch while it shows.
MediationPresenter MediationTestAdViews();

}  // namespace services
