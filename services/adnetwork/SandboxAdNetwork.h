// The desktop stand-in for the ad network SDK. It answers from a worker thread of its own, as
// a phone SDK does, fills or fails each format as its script says, and writes every request
// and event to a request log (one JSON object a line) so that a run can be checked afterwards.
// The desktop app gives it a presenter that draws labelled test ads in the window; without
// one (tests) full-screen ads close by themselves after the scripted time.
//
// The script also plays the faults real SDKs are known for: loads that never answer, errors
// on show, a close callback that never comes and every callback delivered twice.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "services/adnetwork/AdNetwork.h"

namespace services {

class SandboxAdNetwork : public IAdNetwork {
public:
    struct FormatScript {
        bool fill = true;                        // false: loads fail with "No fill"
        int latencyMs = 20;                      // until a load answers
        std::optional<AdError> loadError;        // loads fail with this
        bool neverAnswer = false;                // loads are never answered
        std::optional<AdError> showError;        // shows fail with this
        bool closeNeverComes = false;            // the ad goes away but no close callback comes
        bool duplicateCallbacks = false;         // every callback arrives twice
        bool clickOnShow = false;                // the user taps the ad once it shows
        bool rewardOnClose = true;               // rewarded formats: the reward is earned
        int autoCloseMs = 30;                    // without a presenter: shown this long
        std::optional<PaidValue> paid = PaidValue{2500, "USD", 1};  // reported with each impression
        std::string adapterClass = "SandboxNetworkAdapter";
    };

    // Draws ads in the window on the main thread. Each call returns what takes the view away.
    struct Presenter {
        std::function<std::function<void()>(AdPosition position, AdSize size)> banner;
        // `close` is the ad's own close button; it may be pressed at most once.
        std::function<std::function<void()>(AdKind kind, std::function<void()> close)> fullScreen;
    };

    explicit SandboxAdNetwork(std::string networkName = "admob");
    ~SandboxAdNetwork() override;

    // --- Script (main thread, before or between requests) ---
    void SetScript(AdKind kind, FormatScript script);
    FormatScript script(AdKind kind) const;
    int initLatencyMs = 20;
    Presenter presenter;
    void SetLogPath(const std::string& path);  // empty: no request log

    // --- IAdNetwork ---
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    RequestConfiguration requestConfiguration() const override;
    void SetAppPauseOnBackground(bool pause) override;
    void Initialize(InitCallback done) override;
    std::string pluginVersion() const override { return "sandbox-1.0.0"; }
    BannerViewPtr CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
    void Load(AdKind kind, const std::string& adUnitId, const AdRequest& request, LoadCallback done) override;

    // --- What happened (tests) ---
    int initializeCalls() const;
    bool appPauseOnBackground() const;
    struct Shared;  // worker, log and script; ads keep it alive

private:
    std::shared_ptr<Shared> shared_;
};

// The sandbox's test ads drawn with the engine's UI above every scene: a labelled strip for a
// banner, and for a full-screen ad a labelled card whose close button appears after a few
// seconds. Nothing on them opens a link.
SandboxAdNetwork::Presenter SandboxAdViewPresenter(float closeButtonDelaySeconds = 3.0f);

}  // namespace services
