/*
 * Simulates an ad network by queueing timed answers on one worker thread. Shared holds that
 * worker, the scripts and the log settings, and is owned jointly by the network and its ads. A
 * load logs its request and queues an answer; a full-screen show queues "opened", then a
 * presenter's button or a timer leads to Close, which queues the reward and "closed". The queue,
 * the shared settings and each ad's events have separate locks, and callbacks run with none of
 * them held, so they may call back into the ads.
 */
#include "services/adnetwork/SandboxAdNetwork.h"
#include "services/adlog/AdRequestLog.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"

namespace services {
namespace {

struct Slot {
    std::shared_ptr<IAdNetwork> network;
};
// The slot is looked up in the current engine context on each call, so the installed network
// belongs to that context and not to the process.
Slot& S() { return engine::Context::Current().Get<Slot>(); }

using Clock = std::chrono::steady_clock;

}  // namespace

// These names go into the log's format field and, for full-screen ads, into the response id.
const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner: return "banner";
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Rewarded: return "rewarded";
        case AdKind::RewardedInterstitial: return "rewarded_interstitial";
        case AdKind::AppOpen: return "app_open";
    }
    return "unknown";
}

const char* AdPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::TopLeft: return "top_left";
        case AdPosition::TopRight: return "top_right";
        case AdPosition::BottomLeft: return "bottom_left";
        case AdPosition::BottomRight: return "bottom_right";
        case AdPosition::Center: return "center";
    }
    return "unknown";
}

// The reference lasts only while the slot or another owner holds the network; after Install or
// Reset, callers must ask again.
IAdNetwork& AdNetworks::network() {
    if (!S().network) S().network = std::make_shared<SandboxAdNetwork>();
    return *S().network;
}
void AdNetworks::Install(std::shared_ptr<IAdNetwork> network) { S().network = std::move(network); }
void AdNetworks::Reset() { S().network.reset(); }

// --- The worker, the log and the script, shared with every ad the sandbox made ---

struct SandboxAdNetwork::Shared {
    std::string network;
    std::atomic<double> lastMainTime{0};

    // Mutable so that the const Script can take it.
    mutable std::mutex lock;  // guards everything below but the worker's own queue
    std::map<AdKind, FormatScript> scripts;
    RequestConfiguration configuration;
    bool pauseOnBackground = false;
    int initializeCalls = 0;
    std::string logPath;

    // The worker: callbacks run here, never on the caller's thread. Its queue lives apart, so
    // that a callback that drops the last ad (and with it this record) still finds it.
    struct Queue {
        std::mutex lock;
        std::condition_variable wake;
        std::multimap<Clock::time_point, std::function<void()>> items;
        bool stopping = false;
    };
    std::shared_ptr<Queue> q = std::make_shared<Queue>();
    std::thread worker;

    explicit Shared(std::string name) : network(std::move(name)) {
        // The thread captures the queue by value and not the record itself, so it can finish its
        // loop after the record is gone.
        worker = std::thread([q = q] { Run(q); });
    }
    ~Shared() {
        {
            std::lock_guard<std::mutex> g(q->lock);
            // Set under the lock so that the worker cannot check the flag, miss the change and
            // then sleep through the wake-up.
            q->stopping = true;
        }
        q->wake.notify_all();
        // A callback that drops the last owner brings the destructor onto the worker itself. A
        // thread cannot join itself, so it is detached and leaves Run at the next check of
        // stopping. From another thread, join waits for the callback in progress to end.
        if (worker.get_id() == std::this_thread::get_id()) worker.detach();
        else if (worker.joinable()) worker.join();
        // Work left in the queue is dropped here, off the lock: it may hold the last ads.
        std::multimap<Clock::time_point, std::function<void()>> left;
        {
            std::lock_guard<std::mutex> g(q->lock);
            left.swap(q->items);
        }
    }

    // Runs items in order of due time until stopping is set. Each wait is followed by a fresh look
    // at the queue, because the wake-up may be spurious, a stop or an earlier item: while the
    // worker sleeps towards an item due in 30 ms, one queued with 0 ms becomes the first and runs
    // at once.
    static void Run(std::shared_ptr<Queue> q) {
        std::unique_lock<std::mutex> g(q->lock);
        while (!q->stopping) {
            if (q->items.empty()) {
                q->wake.wait(g);
                continue;
            }
            auto first = q->items.begin();
            if (first->first > Clock::now()) {
                q->wake.wait_until(g, first->first);
                continue;
            }
            std::function<void()> fn = std::move(first->second);
            q->items.erase(first);
            // Unlocked because the item may call After, as Close does, and After takes this same
            // lock.
            g.unlock();
            fn();
            // Destroying the item can release the last ad and with it the record, whose destructor
            // locks the queue. This must come before the relock or the worker would block on
            // itself.
            fn = nullptr;
            g.lock();
        }
    }

    // Queues fn to run on the worker after ms milliseconds; a negative delay counts as 0. Once
    // stopping is set, the work is dropped without a call.
    void After(int ms, std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> g(q->lock);
            if (q->stopping) return;
            // The due time is read under the lock and equal keys keep their insertion order, so
            // calls with the same delay run in the order they were made.
            q->items.emplace(Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms), std::move(fn));
        }
        q->wake.notify_all();
    }

    // Returns a copy, or the defaults for a format without a script. Queued answers capture that
    // copy, so a later SetScript does not alter a load already under way.
    FormatScript Script(AdKind kind) const {
        std::lock_guard<std::mutex> g(lock);
        auto it = scripts.find(kind);
        return it == scripts.end() ? FormatScript{} : it->second;
    }

    // One line of the request log.
    void Write(const char* event, AdKind kind, const std::string& id, const AdRequest* request, nlohmann::json more = {}) {
        // Held through the append as well, which gives Append the one writer at a time it needs
        // for a path.
        std::lock_guard<std::mutex> g(lock);
        if (logPath.empty()) return;
        // The game's clock, so that a log can be held against the game's own intervals; from
        // the worker, the last time the main thread saw.
        double t = lastMainTime.load();
        // Only a line logged from the main thread refreshes the stored time. A request logged at
        // 12.0 and answered by the worker 20 ms later gives a "loaded" line that also says 12.0,
        // unless the main thread logged something in between.
        if (engine::MainThread::IsMainThread()) {
            t = engine::Time::timeAsDouble();
            lastMainTime.store(t);
        }
        AdRequestLine line;
        line.network = network;
        line.event = event;
        line.format = AdKindName(kind);
        line.id = id;
        if (request) line.extras = {request->extras.begin(), request->extras.end()};
        if (std::string(event) == "request") {
            // Unspecified and False are both logged as false.
            line.childDirected = configuration.tagForChildDirectedTreatment == ChildDirectedTag::True;
            line.underAgeOfConsent = configuration.tagForUnderAgeOfConsent == ChildDirectedTag::True;
        }
        line.more = std::move(more);
        AdRequestLog::Append(logPath, line, t);
    }
};

namespace {

// Calls `fn` once, or twice when the script says callbacks come in pairs.
template <typename F> void Deliver(bool twice, F&& fn) {
    fn();
    if (twice) fn();
}

nlohmann::json PaidJson(const PaidValue& v) {
    return {{"valueMicros", v.valueMicros}, {"currency", v.currencyCode}, {"precision", v.precision}};
}

class SandboxBanner : public IBannerView, public std::enable_shared_from_this<SandboxBanner> {
public:
    SandboxBanner(std::shared_ptr<SandboxAdNetwork::Shared> s, std::string id, AdSize size, AdPosition position,
                  SandboxAdNetwork::Presenter presenter)
        : s_(std::move(s)), id_(std::move(id)), size_(size), position_(position), presenter_(std::move(presenter)) {}
    ~SandboxBanner() override { RemoveView(); }

    void SetEvents(BannerEvents events) override {
        std::lock_guard<std::mutex> g(lock_);
        events_ = std::move(events);
    }
    void Load(const AdRequest& request) override {
        if (destroyed_) return;
        request_ = request;
        s_->Write("request", AdKind::Banner, id_, &request_);
        const auto script = s_->Script(AdKind::Banner);
        // The request is already in the log by now, so an unanswered load still leaves a trace.
        if (script.neverAnswer) return;
        // A weak reference, so a queued answer does not keep a dropped banner alive; it finds
        // nothing to lock and ends silently.
        std::weak_ptr<SandboxBanner> weak = weak_from_this();
        s_->After(script.latencyMs, [weak, script] {
            auto self = weak.lock();
            if (!self || self->destroyed_) return;
            if (script.loadError || !script.fill) {
                // A scripted error wins even when fill is true. With fill false and no error set,
                // the log reads "Code: 3, Message: No fill".
                const AdError e = script.loadError.value_or(AdError{3, "No fill"});
                self->s_->Write("failed", AdKind::Banner, self->id_, &self->request_, {{"error", e.ToString()}});
                auto cb = self->Events().failedToLoad;
                if (cb) Deliver(script.duplicateCallbacks, [&] { cb(e); });
                return;
            }
            // Nothing sets this back, so a banner that has loaded once can still be shown after a
            // later load fails.
            self->loaded_ = true;
            self->s_->Write("loaded", AdKind::Banner, self->id_, &self->request_);
            // The impression, the paid value and the click follow the load answer directly; a
            // banner does not wait for Show to report them.
            auto ev = self->Events();
            if (ev.loaded) Deliver(script.duplicateCallbacks, ev.loaded);
            if (ev.impression) ev.impression();
            if (script.paid) {
                self->s_->Write("paid", AdKind::Banner, self->id_, &self->request_, PaidJson(*script.paid));
                if (ev.paid) Deliver(script.duplicateCallbacks, [&] { ev.paid(*script.paid); });
            }
            if (script.clickOnShow) {
                self->s_->Write("click", AdKind::Banner, self->id_, &self->request_);
                if (ev.clicked) ev.clicked();
            }
        });
    }
    // Main thread: the presenter draws with the engine.
    void Show() override {
        // A view already up makes Show do nothing, so a banner has at most one view; after Hide it
        // can be drawn again.
        if (destroyed_ || !loaded_ || removeView_) return;
        s_->Write("show", AdKind::Banner, id_, &request_);
        if (presenter_.banner) removeView_ = presenter_.banner(position_, size_);
    }
    void Hide() override { RemoveView(); }
    void Destroy() override {
        destroyed_ = true;
        RemoveView();
    }
    ResponseInfo GetResponseInfo() const override { return {s_->Script(AdKind::Banner).adapterClass, "sandbox-banner"}; }

private:
    BannerEvents Events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    void RemoveView() {
        if (auto remove = std::move(removeView_)) remove();
        // A moved-from function has an unspecified state, and Show tests this one to learn whether
        // a view is up. Clearing it also makes repeated removal harmless, as when Destroy is
        // followed by the destructor.
        removeView_ = nullptr;
    }
    std::shared_ptr<SandboxAdNetwork::Shared> s_;
    std::string id_;
    AdSize size_;
    AdPosition position_;
    SandboxAdNetwork::Presenter presenter_;
    AdRequest request_;
    std::mutex lock_;
    BannerEvents events_;
    std::atomic<bool> destroyed_{false}, loaded_{false};
    std::function<void()> removeView_;
};

// A one-shot ad: used_ is set by the first show, failed or not, and closed_ by the first close.
// Queued steps hold only weak references, so the caller must keep the ad until "closed" arrives,
// or the remaining callbacks are dropped.
class SandboxFullScreenAd : public IFullScreenAd, public std::enable_shared_from_this<SandboxFullScreenAd> {
public:
    SandboxFullScreenAd(std::shared_ptr<SandboxAdNetwork::Shared> s, AdKind kind, std::string id, AdRequest request,
                        SandboxAdNetwork::Presenter presenter)
        : s_(std::move(s)), kind_(kind), id_(std::move(id)), request_(std::move(request)), presenter_(std::move(presenter)) {}
    ~SandboxFullScreenAd() override { RemoveView(); }

    AdKind kind() const override { return kind_; }
    void SetEvents(FullScreenEvents events) override {
        std::lock_guard<std::mutex> g(lock_);
        events_ = std::move(events);
    }
    bool CanShowAd() const override { return !used_ && !destroyed_; }

    void Show(std::function<void()> reward) override {
        if (destroyed_) return;
        const auto script = s_->Script(kind_);
        std::weak_ptr<SandboxFullScreenAd> weak = weak_from_this();
        if (used_ || script.showError) {
            // Chosen before used_ is set below; the other way round, a scripted show error would
            // be reported as code 1, already shown. The script's error is read only when used_ is
            // false, where the condition above ensures it exists.
            const AdError e = used_ ? AdError{1, "The ad has already been shown"} : *script.showError;
            used_ = true;  // an ad that failed to show is spent, as on a phone
            // The stage field tells this line from a failed load, which uses the same event name.
            s_->Write("failed", kind_, id_, &request_, {{"error", e.ToString()}, {"stage", "show"}});
            s_->After(0, [weak, e, twice = script.duplicateCallbacks] {
                auto self = weak.lock();
                if (!self || self->destroyed_) return;
                auto cb = self->Events().failedToShow;
                if (cb) Deliver(twice, [&] { cb(e); });
            });
            return;
        }
        used_ = true;
        reward_ = std::move(reward);
        s_->Write("show", kind_, id_, &request_);
        // Queued before any view or timer exists, so "opened" is delivered ahead of "closed" even
        // when the close follows at once.
        s_->After(0, [weak, script] {
            auto self = weak.lock();
            if (!self || self->destroyed_) return;
            auto ev = self->Events();
            if (ev.opened) Deliver(script.duplicateCallbacks, ev.opened);
            if (ev.impression) ev.impression();
            if (script.paid) {
                self->s_->Write("paid", self->kind_, self->id_, &self->request_, PaidJson(*script.paid));
                if (ev.paid) Deliver(script.duplicateCallbacks, [&] { ev.paid(*script.paid); });
            }
            if (script.clickOnShow) {
                self->s_->Write("click", self->kind_, self->id_, &self->request_);
                if (ev.clicked) ev.clicked();
            }
        });
        if (presenter_.fullScreen) {
            // The close button holds the ad weakly, so a view left on screen does not keep it
            // alive.
            removeView_ = presenter_.fullScreen(kind_, [weak] {
                if (auto self = weak.lock()) self->Close();
            });
        } else if (script.autoCloseMs >= 0) {
            // A negative autoCloseMs without a presenter leaves the ad open, with no reward or
            // close.
            s_->After(script.autoCloseMs, [weak] {
                if (auto self = weak.lock()) self->Close();
            });
        }
    }
    void Destroy() override {
        destroyed_ = true;
        RemoveView();
    }
    ResponseInfo GetResponseInfo() const override { return {s_->Script(kind_).adapterClass, std::string("sandbox-") + AdKindName(kind_)}; }

private:
    // The ad's own close: from the presenter's button (main thread) or the auto-close (worker).
    void Close() {
        if (closed_.exchange(true)) return;
        // Read afresh, so a script set while the ad is showing decides how it closes.
        const auto script = s_->Script(kind_);
        const bool rewarded = kind_ == AdKind::Rewarded || kind_ == AdKind::RewardedInterstitial;
        std::function<void()> reward;
        {
            std::lock_guard<std::mutex> g(lock_);
            reward = reward_;
        }
        if (rewarded && script.rewardOnClose) s_->Write("reward", kind_, id_, &request_);
        // The close is logged even when its callback is withheld: closeNeverComes writes
        // "callback": false.
        s_->Write("close", kind_, id_, &request_, {{"callback", !script.closeNeverComes}});
        std::weak_ptr<SandboxFullScreenAd> weak = weak_from_this();
        s_->After(0, [weak, script, rewarded, reward] {
            auto self = weak.lock();
            if (!self || self->destroyed_) return;
            // The reward goes out before "closed", and also when closeNeverComes suppresses the
            // latter.
            if (rewarded && script.rewardOnClose && reward) Deliver(script.duplicateCallbacks, reward);
            if (script.closeNeverComes) return;
            auto cb = self->Events().closed;
            if (cb) Deliver(script.duplicateCallbacks, cb);
        });
        // With a presenter, Close comes from its button on the main thread, where the view may be
        // touched. The auto-close runs on the worker and has no view to remove.
        if (presenter_.fullScreen) RemoveView();
    }
    FullScreenEvents Events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    void RemoveView() {
        if (auto remove = std::move(removeView_)) remove();
        removeView_ = nullptr;
    }

    std::shared_ptr<SandboxAdNetwork::Shared> s_;
    AdKind kind_;
    std::string id_;
    AdRequest request_;
    SandboxAdNetwork::Presenter presenter_;
    std::mutex lock_;
    FullScreenEvents events_;
    std::function<void()> reward_;
    std::atomic<bool> destroyed_{false}, used_{false}, closed_{false};
    std::function<void()> removeView_;  // main thread only
};

}  // namespace

SandboxAdNetwork::SandboxAdNetwork(std::string networkName) : shared_(std::make_shared<Shared>(std::move(networkName))) {}
// Gives up only the network's own share: ads still in use keep the worker and the log going.
SandboxAdNetwork::~SandboxAdNetwork() = default;

void SandboxAdNetwork::SetScript(AdKind kind, FormatScript script) {
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->scripts[kind] = std::move(script);
}
SandboxAdNetwork::FormatScript SandboxAdNetwork::script(AdKind kind) const { return shared_->Script(kind); }

void SandboxAdNetwork::SetLogPath(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The path is kept despite this failure; later appends then try to open the file and are
    // skipped if they cannot.
    if (ec) engine::Log::Warning("ad sandbox: the request log's folder cannot be made: " + ec.message());
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->logPath = path;
}

void SandboxAdNetwork::SetRequestConfiguration(const RequestConfiguration& configuration) {
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->configuration = configuration;
}
RequestConfiguration SandboxAdNetwork::requestConfiguration() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->configuration;
}
void SandboxAdNetwork::SetAppPauseOnBackground(bool pause) {
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->pauseOnBackground = pause;
}
bool SandboxAdNetwork::appPauseOnBackground() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->pauseOnBackground;
}
int SandboxAdNetwork::initializeCalls() const {
    std::lock_guard<std::mutex> g(shared_->lock);
    return shared_->initializeCalls;
}

void SandboxAdNetwork::Initialize(InitCallback done) {
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        ++shared_->initializeCalls;
    }
    // The call is counted before its answer is due. The worker invokes done without a check, so it
    // must not be empty.
    shared_->After(initLatencyMs, std::move(done));
}

BannerViewPtr SandboxAdNetwork::CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) {
    // The presenter is copied into each ad when it is made; changing it later affects new ads
    // only.
    return std::make_shared<SandboxBanner>(shared_, adUnitId, size, position, presenter);
}

void SandboxAdNetwork::Load(AdKind kind, const std::string& adUnitId, const AdRequest& request, LoadCallback done) {
    shared_->Write("request", kind, adUnitId, &request);
    const FormatScript script = shared_->Script(kind);
    if (script.neverAnswer) return;
    auto ad = std::make_shared<SandboxFullScreenAd>(shared_, kind, adUnitId, request, presenter);
    // The load answer holds the only reference until the caller keeps the ad.
    std::weak_ptr<Shared> weakShared = shared_;
    Shared* s = shared_.get();
    // The queued answer owns the ad, and the ad owns the shared record, so a pending load keeps
    // the worker alive until it answers, even if the network itself has been released.
    s->After(script.latencyMs, [s, weakShared, ad, script, kind, adUnitId, request, done = std::move(done)]() mutable {
        auto alive = weakShared.lock();
        if (!alive) return;
        if (script.loadError || !script.fill) {
            const AdError e = script.loadError.value_or(AdError{3, "No fill"});
            s->Write("failed", kind, adUnitId, &request, {{"error", e.ToString()}});
            alive.reset();
            Deliver(script.duplicateCallbacks, [&] { done(nullptr, e); });
            return;
        }
        s->Write("loaded", kind, adUnitId, &request);
        alive.reset();
        // Duplicate answers hand over the same ad object twice, not two ads.
        Deliver(script.duplicateCallbacks, [&] { done(ad, std::nullopt); });
        ad.reset();
    });
}

}  // namespace services
