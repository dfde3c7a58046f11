/*
 * Plays an ad network in memory: accepted loads and full-screen shows change state flags, write
 * log lines and queue answers that Drain later raises as events. Since events are raised only from
 * the queue, no listener runs inside the call that caused its event. Loads are ignored until
 * Init's answer has run, and that answer also starts the first rewarded request. Interstitial and
 * rewarded ads share one full-screen path and one flag, so only one can be up at a time.
 */
#include "services/mediation/SandboxMediationSdk.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Context.h"
#include "engine/core/Core.h"
#include "services/adlog/AdRequestLog.h"

namespace services {
namespace {

struct Slot {
    std::shared_ptr<IMediationSdk> sdk;
};
Slot& S() { return engine::Context::Current().Get<Slot>(); }

const MediationError kNoFill{509, "No ads to show"};
const MediationError kShowError{520, "Show failed: the ad could not be presented"};
const MediationError kNotReady{1036, "Show failed: no ad is ready"};

}  // namespace

IMediationSdk& MediationServices::sdk() {
    // Must be owned by a shared pointer, because Post and WeakCall use weak_from_this. The
    // returned reference lasts only as long as something owns the SDK: Install and Reset drop the
    // slot's share, and after Reset the next call makes a new sandbox in its default state.
    if (!S().sdk) S().sdk = std::make_shared<SandboxMediationSdk>();
    return *S().sdk;
}
void MediationServices::Install(std::shared_ptr<IMediationSdk> sdk) { S().sdk = std::move(sdk); }
void MediationServices::Reset() { S().sdk.reset(); }

SandboxMediationSdk::SandboxMediationSdk() = default;

SandboxMediationSdk::~SandboxMediationSdk() {
    // Audio must not stay held behind an ad that is gone.
    if (fullScreenUp_) engine::AudioSystem::SetHold(false);
}

void SandboxMediationSdk::Post(std::function<void()> fn, float delaySeconds) {
    if (!hook_) {
        // The queue is drained by the frame of the context this SDK first answered in; the hook
        // outlives the SDK harmlessly (it does nothing once the SDK is gone).
        std::weak_ptr<SandboxMediationSdk> self = weak_from_this();
        hook_ = engine::Engine::AddFrameHook(engine::FrameStage::Input, [self] {
            if (auto s = self.lock()) s->Drain();
        });
    }
    std::lock_guard lock(queueMutex_);
    // The due time is absolute game time: posted at 10.0 with a delay of 0.3, an entry goes out in
    // the first drain at or after 10.3.
    queue_.push_back({engine::Time::timeAsDouble() + delaySeconds, std::move(fn)});
}

// The views outlive nothing they call into: a tap after the SDK is gone does nothing.
std::function<void()> SandboxMediationSdk::WeakCall(std::function<void(SandboxMediationSdk&)> fn) {
    std::weak_ptr<SandboxMediationSdk> self = weak_from_this();
    return [self, fn = std::move(fn)] {
        if (auto s = self.lock()) fn(*s);
    };
}

void SandboxMediationSdk::Drain() {
    const double now = engine::Time::timeAsDouble();
    std::vector<Queued> due;
    {
        // Due entries are moved out under the lock and run after its release, because they may
        // call Post, which takes the same non-recursive mutex. The stable partition keeps them in
        // posting order, even if a later one was due earlier. Whatever they post waits for the
        // next Drain, even with no delay.
        std::lock_guard lock(queueMutex_);
        auto split = std::stable_partition(queue_.begin(), queue_.end(), [now](const Queued& q) { return q.due <= now; });
        due.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
        queue_.erase(queue_.begin(), split);
    }
    for (auto& q : due) q.fn();
}

bool SandboxMediationSdk::ChildDirected() const {
    auto it = metaData.find("is_child_directed");
    // Only the exact text "true" counts. The value is read again for each log line, so it has to
    // be set before the request it should mark.
    return it != metaData.end() && it->second == "true";
}

void SandboxMediationSdk::Record(const std::string& event, const std::string& format, bool request) {
    AdRequestLine line;
    line.network = kNetwork;
    line.event = event;
    line.format = format;
    line.id = appKey_.empty() ? std::string("sandbox") : appKey_;
    line.extras["is_child_directed"] = ChildDirected() ? "true" : "false";
    if (request) {
        // This network has one child-directed switch; it also puts the user under the age of
        // consent, so no personalised ads are chosen.
        line.childDirected = ChildDirected();
        line.underAgeOfConsent = ChildDirected();
    }
    AdRequestLog::Write(line);
}

void SandboxMediationSdk::SetMetaData(const std::string& key, const std::string& value) { metaData[key] = value; }

void SandboxMediationSdk::ValidateIntegration() {
    ++validations;
    engine::Log::Info("LevelPlay sandbox: integration valid (test ads only)");
}

void SandboxMediationSdk::Init(const std::string& appKey) {
    ++initCalls;
    if (initialised_) return;
    appKey_ = appKey;
    // Capturing plain this is enough in posted closures: the queue belongs to the SDK, and the
    // frame hook holds a shared pointer while it drains.
    Post(
        [this] {
            // Set before the event so that listeners can load ads from inside OnInitialized, and
            // before RequestRewarded, which returns early without it.
            initialised_ = true;
            events_.OnInitialized.Raise();
            RequestRewarded();
        },
        script.latencySeconds);
}

// --- Banner ---

void SandboxMediationSdk::LoadBanner(MediationBannerSize size, MediationBannerPosition position) {
    if (!initialised_) return;
    ++bannerLoads;
    bannerSize_ = size;
    bannerPosition_ = position;
    const int generation = ++bannerGeneration_;
    Record("request", "banner", true);
    // A scripted failure is spent when the load is made, not when it is answered. With
    // bannerFailures at 1 and two quick loads, the first takes the failure, its answer is dropped
    // because generation 1 is no longer current, and the second loads normally.
    const bool fail = script.bannerFailures > 0;
    if (fail) --script.bannerFailures;
    Post(
        [this, generation, fail] {
            if (generation != bannerGeneration_) return;
            // A failed load leaves the held and visible flags alone, so a banner from an earlier
            // load stays up.
            if (fail) {
                Record("failed", "banner");
                events_.OnBannerLoadFailed.Raise(kNoFill);
                return;
            }
            bannerHeld_ = true;
            Record("loaded", "banner");
            // A loaded banner is on screen until it is hidden, as on the phone.
            bannerVisible_ = true;
            if (presenter.banner) presenter.banner(true, bannerPosition_, bannerSize_, WeakCall([](SandboxMediationSdk& sdk) { sdk.ClickBanner(); }));
            events_.OnBannerLoaded.Raise();
        },
        script.latencySeconds);
}

void SandboxMediationSdk::DisplayBanner() {
    if (!bannerHeld_) return;
    ++bannerDisplays;
    // Logged only when the banner comes back from hidden; displaying one that its load already put
    // on screen adds to the counter but writes no line.
    if (!bannerVisible_) Record("show", "banner");
    bannerVisible_ = true;
    if (presenter.banner) presenter.banner(true, bannerPosition_, bannerSize_, WeakCall([](SandboxMediationSdk& sdk) { sdk.ClickBanner(); }));
}

void SandboxMediationSdk::HideBanner() {
    // The banner stays held, so DisplayBanner can bring it back without another load.
    bannerVisible_ = false;
    if (bannerHeld_ && presenter.banner) presenter.banner(false, bannerPosition_, bannerSize_, {});
}

void SandboxMediationSdk::DestroyBanner() {
    ++bannerGeneration_;
    bannerHeld_ = bannerVisible_ = false;
    if (presenter.destroyBanner) presenter.destroyBanner();
}

void SandboxMediationSdk::ClickBanner() {
    if (!bannerVisible_) return;
    Record("click", "banner");
    Post([this] { events_.OnBannerClicked.Raise(); });
}

// --- Interstitial ---

void SandboxMediationSdk::LoadInterstitial() {
    // Holds at most one interstitial, and a refused call raises no event. After a failed load both
    // flags are false, so the caller can load again; nothing here retries.
    if (!initialised_ || interstitialLoading_ || interstitialReady_) return;
    ++interstitialLoads;
    interstitialLoading_ = true;
    Record("request", "interstitial", true);
    const bool fail = script.interstitialFailures > 0;
    if (fail) --script.interstitialFailures;
    Post(
        [this, fail] {
            interstitialLoading_ = false;
            if (fail) {
                Record("failed", "interstitial");
                events_.OnInterstitialLoadFailed.Raise(kNoFill);
                return;
            }
            interstitialReady_ = true;
            Record("loaded", "interstitial");
            events_.OnInterstitialReady.Raise();
        },
        script.latencySeconds);
}

void SandboxMediationSdk::ShowInterstitial() {
    if (!interstitialReady_ || script.showFails || fullScreenUp_) {
        // A ready ad with nothing else on screen can only have been refused by script.showFails,
        // which gives 520. No ad, or another one already up, gives 1036. A refused show does not
        // use up the ready ad.
        const MediationError error = interstitialReady_ && !fullScreenUp_ ? kShowError : kNotReady;
        Post([this, error] { events_.OnInterstitialShowFailed.Raise(error); });
        return;
    }
    interstitialReady_ = false;
    ShowFullScreen("interstitial");
}

// --- Rewarded ---

void SandboxMediationSdk::RequestRewarded() {
    // Without rewardedFill there is no log line and no event, so the ad simply stays unavailable.
    if (!initialised_ || rewardedAvailable_ || rewardedLoading_ || !script.rewardedFill) return;
    rewardedLoading_ = true;
    Record("request", "rewarded", true);
    Post(
        [this] {
            rewardedLoading_ = false;
            rewardedAvailable_ = true;
            Record("loaded", "rewarded");
            events_.OnRewardedAvailable.Raise();
        },
        script.latencySeconds);
}

void SandboxMediationSdk::ShowRewarded(const std::string&) {
    if (!rewardedAvailable_ || script.showFails || fullScreenUp_) {
        const MediationError error = rewardedAvailable_ && !fullScreenUp_ ? kShowError : kNotReady;
        Post([this, error] { events_.OnRewardedShowFailed.Raise(error); });
        return;
    }
    // Cleared at once, so availability already reads false before the queued OnRewardedUnavailable
    // arrives.
    rewardedAvailable_ = false;
    ShowFullScreen("rewarded");
}

// --- Full-screen test ads ---

void SandboxMediationSdk::ShowFullScreen(const std::string& format) {
    // Set before the presenter is called, because CloseFullScreen ignores a close while this is
    // false, and a presenter may close straight away.
    fullScreenUp_ = true;
    engine::AudioSystem::SetHold(true);
    Record("show", format);
    const bool interstitial = format == "interstitial";
    // Queued before the presenter runs, so the opening events come ahead of the closing ones even
    // if the ad closes at once: both have no delay and keep their posting order.
    Post([this, interstitial] {
        if (interstitial) {
            events_.OnInterstitialOpened.Raise();
            events_.OnInterstitialShowSucceeded.Raise();
        } else {
            events_.OnRewardedOpened.Raise();
            events_.OnRewardedUnavailable.Raise();
        }
        events_.OnImpressionDataReady.Raise(MediationImpressionData{kNetwork, interstitial ? "interstitial" : "rewarded", 0.0});
    });
    Record("paid", format);
    auto clicked = [this, format, interstitial] {
        Record("click", format);
        Post([this, interstitial] {
            if (interstitial) events_.OnInterstitialClicked.Raise();
            else events_.OnRewardedClicked.Raise();
        });
    };
    if (presenter.fullScreen) {
        std::weak_ptr<SandboxMediationSdk> self = weak_from_this();
        presenter.fullScreen(
            format,
            [self, format](bool watched) {
                if (auto s = self.lock()) s->CloseFullScreen(format, watched);
            },
            WeakCall([clicked](SandboxMediationSdk&) { clicked(); }));
    } else {
        // Read when the ad is shown, so changing the script while the ad is up does not alter its
        // outcome.
        const bool watched = script.watchedToEnd;
        Post([this, format, watched] { CloseFullScreen(format, watched); }, script.fullScreenSeconds);
    }
}

void SandboxMediationSdk::CloseFullScreen(const std::string& format, bool watched) {
    if (!fullScreenUp_) return;  // one close per show
    fullScreenUp_ = false;
    engine::AudioSystem::SetHold(false);
    const bool interstitial = format == "interstitial";
    // The log gets its lines now, while the events wait for the next drain. A rewarded ad closed
    // early logs "close" alone and raises OnRewardedClosed without OnRewardedRewarded.
    if (!interstitial && watched) Record("reward", format);
    Record("close", format);
    Post([this, interstitial, watched] {
        if (interstitial) {
            events_.OnInterstitialClosed.Raise();
            return;
        }
        if (watched) events_.OnRewardedRewarded.Raise();
        events_.OnRewardedClosed.Raise();
        // Runs after the close listeners, so the next rewarded ad is requested only once they have
        // finished. Interstitials return above and must be loaded again by the caller.
        RequestRewarded();
    });
}

}  // namespace services
