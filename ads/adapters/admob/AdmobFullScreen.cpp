// The first network's full-screen formats: the per-frame request loop, the requests and shows
// with their guards, the SDK's ad events, the return-to-app rule and the game held still while
// an ad covers it.
#include "ads/adapters/admob/AdmobAdsSystem.h"
#include "ads/manager/AdsManager.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/MainThread.h"

namespace Quorvel {
namespace {

// What the shared full-screen code needs to know about a format: the tag its log lines begin with,
// their log context and the SDK's name for the kind.
struct Names {
    const char* tag;  // "Interstitial", ...
    AdLogContext context;
    services::AdKind kind;
};
Names NamesOf(AdFormat f) {
    switch (f) {
        case AdFormat::INTERSTITIAL: return {"Interstitial", AdLogContext::INTERSTITIAL, services::AdKind::Interstitial};
        case AdFormat::REWARDED: return {"Rewarded", AdLogContext::REWARDED, services::AdKind::Rewarded};
        case AdFormat::REWARDED_INTERSTITIAL: return {"RewardedInterstitial", AdLogContext::REWARDED_INTERSTITIAL, services::AdKind::RewardedInterstitial};
        case AdFormat::APP_OPEN_AD: return {"AppOpenAd", AdLogContext::APP_OPEN_AD, services::AdKind::AppOpen};
        default: return {"Banner", AdLogContext::BANNER, services::AdKind::Banner};
    }
}

// Raises an event if it has handlers. The argument types are deduced from the event and the values
// together, so an event declared with reference parameters needs its types spelled out, as the
// paid handler does.
template <typename... A> void Raise(engine::Event<A...>& e, A... args) {
    if (e.HasHandlers()) e.Raise(args...);
}

}  // namespace

// What one ad has already reported: SDKs are known to deliver a callback twice.
struct AdmobAdsSystem::Seen {
    // AttachHandlers makes a fresh record for each loaded ad. The ad's handlers, the reward
    // callback and CloseWatch share it, so whichever comes first settles the matter and a repeat
    // is ignored.
    bool opened = false, failedToShow = false, closed = false, reward = false, paid = false;
};

// Returns the field itself, so LoadFullScreen can empty it and OnLoaded can fill it. Formats
// without a case land on the interstitial's slot, so pass full-screen formats here.
services::FullScreenAdPtr& AdmobAdsSystem::Slot(AdFormat format) {
    switch (format) {
        case AdFormat::REWARDED: return m_rewardedAd;
        case AdFormat::REWARDED_INTERSTITIAL: return m_rewardedInterstitialAd;
        case AdFormat::APP_OPEN_AD: return m_appOpenAd;
        default: return m_interstitialAd;
    }
}

// --- Loaded tests ---

bool AdmobAdsSystem::IsInterstitialAdLoaded() const { return m_interstitialAd && m_interstitialAd->CanShowAd(); }
bool AdmobAdsSystem::IsRewardedAdLoaded() const { return m_rewardedAd && m_rewardedAd->CanShowAd(); }
bool AdmobAdsSystem::IsRewardedInterstitialAdLoaded() const { return m_rewardedInterstitialAd && m_rewardedInterstitialAd->CanShowAd(); }
// Besides being ready, the ad must be younger than the age limit. At 3 h 59 min it still counts;
// at exactly 4 hours it does not, and Update may then request a fresh one, whose load destroys the
// old ad.
bool AdmobAdsSystem::IsAppOpenAdLoaded() const {
    return m_appOpenAd && m_appOpenAd->CanShowAd() && utcNow() - m_appOpenAdLoadTime < kAppOpenAdMaxAge;
}

// Answers ahead of time what ShowInterstitialAd would do, with the same guards; change both
// together. The gap test is strict in both: with a gap of 30 seconds, 30.0 elapsed is still
// refused and 30.5 passes.
bool AdmobAdsSystem::WillInterstitialBeShown() const {
    const AdsManager* m = Manager();
    return m && m_isSDKInitialized && m->UseInterstitial() &&
           engine::Time::time() - m->m_lastTimeFullScreenAdShown > m->TimeBetweenFullScreenAdShow() && IsInterstitialAdLoaded();
}

// --- The per-frame request loop ---

void AdmobAdsSystem::Update() {
    if (!m_isSDKInitialized) return;
    const AdsManager* m = Manager();
    if (!m) return;
    const float now = engine::Time::time();
    const float gap = m->TimeBetweenAdRequests();
    // Interstitial and app-open ads share the single m_currentRequest, so one of them loads at a
    // time, and the NO_ADS phase stops both. The rewarded formats below stand outside this block:
    // they load in that phase too, each with its own flag.
    if (!m_currentRequest && m->CurrentAdPhase() != AdPhase::NO_ADS) {
        if (m->UseInterstitial() && now - m_lastTimeInterAdRequested > gap && !m_currentRequest && !IsInterstitialAdLoaded() &&
            !m_interstitialShowing)
            RequestInterstitial();
        // m_currentRequest is tested again because the interstitial request just above may have
        // set it in this same frame. The interstitial thus goes first, and the app-open ad waits
        // for its answer.
        if (m->UseAppOpenAd() && now - m_lastTimeAppOpenAdRequested > gap && !m_currentRequest && !IsAppOpenAdLoaded() && !m_appOpenShowing)
            RequestAppOpenAd();
    }
    // The gap runs from the last request, not from its answer. With a gap of 10 seconds, a request
    // made at 100 that fails at 103 is repeated in the first frame after 110. While an answer is
    // outstanding the flag blocks a repeat however long it takes.
    if (m->UseRewarded() && now - m_lastTimeRewardedAdRequested > gap && !m_rewardedRequested && !IsRewardedAdLoaded() && !m_rewardedShowing)
        RequestRewarded();
    if (m->UseRewardedInterstitial() && now - m_lastTimeRewardedInterstitialAdRequested > gap && !m_rewardedInterstitialRequested &&
        !IsRewardedInterstitialAdLoaded() && !m_rewardedInterstitialShowing)
        RequestRewardedInterstitial();
}

// --- Requests ---

void AdmobAdsSystem::RequestInterstitial() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::INTERSTITIAL;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Request interstitial cancelled", c);
    if (!m->UseInterstitial()) return Log("Interstitial is not enabled. Request interstitial cancelled", c);
    if (IsInterstitialAdLoaded()) return Log("Interstitial already loaded. Request interstitial cancelled", c);
    if (m_currentRequest) return Log("Interstitial already requested and waiting for response", c);
    Log("Requesting interstitial...", c);
    Log(PhaseName(), c);
    // Stamped when the request is made, so a failed load also has to sit out the gap before Update
    // tries again.
    m_lastTimeInterAdRequested = engine::Time::time();
    // The unit is chosen from the phase at the moment of the request; a phase change while it
    // loads does not affect it.
    LoadFullScreen(AdFormat::INTERSTITIAL, PhaseId(m_interstitialID));
    m_currentRequest = AdFormat::INTERSTITIAL;
}

// Unlike the interstitial request, this does not check for an ad already loaded. Update does that
// before calling; a direct call would throw the loaded ad away in LoadFullScreen.
void AdmobAdsSystem::RequestRewarded() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::REWARDED;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Request rewarded ad cancelled", c);
    if (!m->UseRewarded()) return Log("Rewarded is not enabled. Request rewarded cancelled", c);
    if (m_rewardedRequested) return Log("Rewarded ad already requested and waiting for response", c);
    Log("Requesting rewarded ad...", c);
    m_lastTimeRewardedAdRequested = engine::Time::time();
    LoadFullScreen(AdFormat::REWARDED, m_rewardedID);
    m_rewardedRequested = true;
}

// Follows RequestRewarded, with its own flag and time stamp, so the two rewarded formats can load
// side by side. Here too Update makes the check for an ad already loaded.
void AdmobAdsSystem::RequestRewardedInterstitial() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::REWARDED_INTERSTITIAL;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Request rewarded interstitial ad cancelled", c);
    if (!m->UseRewardedInterstitial()) return Log("Rewarded is not enabled. Request rewarded interstitial cancelled", c);
    if (m_rewardedInterstitialRequested) return Log("Rewarded ad already requested and waiting for response", c);
    Log("Requesting rewarded interstitial ad...", c);
    m_lastTimeRewardedInterstitialAdRequested = engine::Time::time();
    LoadFullScreen(AdFormat::REWARDED_INTERSTITIAL, m_rewardedInterstitialID);
    m_rewardedInterstitialRequested = true;
}

// Has no SDK check of its own and relies on Update, which returns early until the SDK is ready.
// The loaded test includes the age limit, so an expired ad does not block its replacement.
void AdmobAdsSystem::RequestAppOpenAd() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::APP_OPEN_AD;
    if (!m || !m->UseAppOpenAd()) return Log("OpenAppAd is not enabled. Request AppOpenAd cancelled", c);
    if (IsAppOpenAdLoaded()) return Log("OpenAppAd already loaded. Request AppOpenAd cancelled", c);
    if (m_currentRequest) return Log("AppOpenAd already requested and waiting for response", c);
    Log("Requesting App Open Ad...", c);
    m_lastTimeAppOpenAdRequested = engine::Time::time();
    LoadFullScreen(AdFormat::APP_OPEN_AD, m_appOpenAdID);
    m_currentRequest = AdFormat::APP_OPEN_AD;
}

void AdmobAdsSystem::LoadFullScreen(AdFormat format, const std::string& id) {
    services::FullScreenAdPtr& slot = Slot(format);
    // The old ad is destroyed before the new load starts, so the slot is empty until OnLoaded
    // fills it. A failed load therefore leaves no ad for the format, and the loaded tests answer
    // false.
    if (slot) slot->Destroy();
    slot.reset();
    // This load's answer, taken once: a second delivery of the same answer changes nothing.
    auto answered = std::make_shared<bool>(false);
    engine::Ref<AdmobAdsSystem> self(this);
    services::AdNetworks::network().Load(NamesOf(format).kind, id, RequestBuilder(false),
                                          [self, format, answered](services::FullScreenAdPtr ad, std::optional<services::AdError> error) {
                                              // The answer is moved to the main thread, where the
                                              // adapter is looked up again: if it has been
                                              // destroyed meanwhile, the answer is dropped. The
                                              // answered flag is shared between copies of the
                                              // callback, so each of them sees the first delivery.
                                              engine::MainThread::Post([self, format, answered, ad, error] {
                                                  AdmobAdsSystem* a = self.get();
                                                  if (!a || *answered) return;
                                                  *answered = true;
                                                  a->OnLoaded(format, ad, error);
                                              });
                                          });
}

// Takes the answer of a load, good or bad. The request marker is cleared before the outcome is
// looked at, because a marker left behind after a failure would keep Update from ever asking
// again.
void AdmobAdsSystem::OnLoaded(AdFormat format, services::FullScreenAdPtr ad, std::optional<services::AdError> error) {
    const Names n = NamesOf(format);
    switch (format) {
        case AdFormat::INTERSTITIAL:
        case AdFormat::APP_OPEN_AD:
            // The marker is shared by two formats, so it is cleared only by an answer for the
            // format it names; an answer for the other one leaves it alone.
            if (m_currentRequest == format) m_currentRequest.reset();
            break;
        case AdFormat::REWARDED: m_rewardedRequested = false; break;
        case AdFormat::REWARDED_INTERSTITIAL: m_rewardedInterstitialRequested = false; break;
        default: break;
    }
    // A missing ad is treated as a failure even when no error came with it. No retry is started
    // here: Update asks again once the gap has passed.
    if (error || !ad) {
        Log(std::string("[") + n.tag + ".OnFailedToLoadEvent]: " + (error ? error->ToString() : std::string()), n.context);
        RaiseState(format, false);
        return;
    }
    // The ad is stored and its handlers attached before the notices go out, so a listener that
    // shows the ad from inside the loaded event finds it ready and gets its callbacks.
    Slot(format) = ad;
    if (format == AdFormat::APP_OPEN_AD) m_appOpenAdLoadTime = utcNow();
    AttachHandlers(format, ad);
    Log(std::string("[") + n.tag + ".OnLoadedEvent]", n.context);
    RaiseState(format, true);
    switch (format) {
        case AdFormat::INTERSTITIAL: Raise(events.OnInterstitialLoaded); break;
        case AdFormat::REWARDED: Raise(events.OnRewardedLoaded); break;
        case AdFormat::REWARDED_INTERSTITIAL: Raise(events.OnRewardedInterstitialLoaded); break;
        case AdFormat::APP_OPEN_AD: Raise(events.OnAppOpenAdLoaded); break;
        default: break;
    }
}

void AdmobAdsSystem::AttachHandlers(AdFormat format, const services::FullScreenAdPtr& ad) {
    const Names n = NamesOf(format);
    auto seen = std::make_shared<Seen>();
    // Replaces the record of the previous ad of this format. Handlers of that earlier ad keep
    // their own record through the shared pointer, so a late callback from it cannot mark the new
    // ad.
    seen_[format] = seen;
    const std::string tag = n.tag;
    const AdLogContext c = n.context;
    // Weak, because the ad stores these handlers and would otherwise hold itself alive.
    std::weak_ptr<services::IFullScreenAd> weak = ad;
    services::FullScreenEvents ev;
    ev.opened = OnMain([=](AdmobAdsSystem& a) {
        if (seen->opened) return;
        seen->opened = true;
        a.Log("[" + tag + ".OnOpeningEvent]", c);
        if (format == AdFormat::APP_OPEN_AD) a.m_isShowingAppOpenAd = true;
        // An ad on screen is used up, so its format is reported as not loaded when it opens,
        // without waiting for the close.
        a.RaiseState(format, false);
    });
    ev.failedToShow = [self = engine::Ref<AdmobAdsSystem>(this), seen, tag, c, format](std::optional<services::AdError> error) {
        engine::MainThread::Post([=] {
            AdmobAdsSystem* a = self.get();
            // A failure after the close is ignored as well: the close has already released the
            // game, and another ad may be on screen by then.
            if (!a || seen->failedToShow || seen->closed) return;
            seen->failedToShow = true;
            // No close follows an ad that was not shown, so its showing flag is cleared here; left
            // set, it would stop Update from requesting this format again. EndFullScreen below
            // returns the sound and stops the close watch.
            switch (format) {
                case AdFormat::INTERSTITIAL: a->m_interstitialShowing = false; break;
                case AdFormat::REWARDED: a->m_rewardedShowing = false; break;
                case AdFormat::REWARDED_INTERSTITIAL: a->m_rewardedInterstitialShowing = false; break;
                case AdFormat::APP_OPEN_AD: a->m_appOpenShowing = false; break;
                default: break;
            }
            a->Log("[" + tag + ".OnFailedToShowEvent]: " + (error ? error->ToString() : std::string()), c);
            a->EndFullScreen();
        });
    };
    ev.impression = OnMain([=](AdmobAdsSystem& a) { a.Log("[" + tag + ".OnDidRecordImpressionEvent]", c); });
    ev.closed = OnMain([=](AdmobAdsSystem& a) {
        if (seen->closed) return;
        seen->closed = true;
        a.Log("[" + tag + ".OnClosedEvent]", c);
        a.OnClosed(format);
    });
    ev.clicked = OnMain([=](AdmobAdsSystem& a) {
        a.Log("[" + tag + ".OnClickedEvent]", c);
        // As with the banner, a click may take the user out of the app, and the return should not
        // be met with an app-open ad.
        a.m_appPausedInternally = true;
        switch (format) {
            case AdFormat::INTERSTITIAL: Raise(events.OnInterstitialClicked); break;
            case AdFormat::REWARDED: Raise(events.OnRewardedClicked); break;
            case AdFormat::REWARDED_INTERSTITIAL: Raise(events.OnRewardedInterstitialClicked); break;
            case AdFormat::APP_OPEN_AD: Raise(events.OnAppOpenAdClicked); break;
            default: break;
        }
    });
    ev.paid = [self = engine::Ref<AdmobAdsSystem>(this), seen, tag, c, weak](services::PaidValue v) {
        engine::MainThread::Post([=] {
            AdmobAdsSystem* a = self.get();
            if (!a || seen->paid) return;
            seen->paid = true;  // one impression, one revenue report
            a->Log("[" + tag + ".OnPaidEvent]", c);
            // The ad may be gone by the time this job runs. The revenue is still reported, with an
            // empty adapter name.
            auto served = weak.lock();
            const std::string adapter = served ? served->GetResponseInfo().mediationAdapterClassName : std::string();
            // The types are given explicitly because the event takes references while the
            // arguments would deduce as plain values, and the two would not match. The temporary
            // AdValue lives until the call returns, so listeners must copy what they want to keep.
            Raise<const AdValue&, const std::string&>(events.OnPaidEvent, AdValue{v.valueMicros, v.currencyCode, v.precision}, adapter);
        });
    };
    ad->SetEvents(std::move(ev));
}

// Reached from the ad's closed event or from CloseWatch; the closed flag in Seen, set by both
// before they call, keeps one ad from passing through twice.
void AdmobAdsSystem::OnClosed(AdFormat format) {
    AdsManager* m = Manager();
    switch (format) {
        case AdFormat::INTERSTITIAL:
            // Restarts the gap between full-screen ads, before the closed event is raised: a
            // listener that asks for another interstitial at once is measured against this close.
            // Rewarded ads restart the gap too, while app-open ads leave it as it was.
            if (m) m->m_lastTimeFullScreenAdShown = engine::Time::time();
            m_interstitialShowing = false;
            EndFullScreen();
            Raise(events.OnInterstitialClosed);
            break;
        case AdFormat::REWARDED:
        case AdFormat::REWARDED_INTERSTITIAL:
            if (m) m->m_lastTimeFullScreenAdShown = engine::Time::time();
            (format == AdFormat::REWARDED ? m_rewardedShowing : m_rewardedInterstitialShowing) = false;
            EndFullScreen();
            break;
        case AdFormat::APP_OPEN_AD:
            EndFullScreen();
            Raise(events.OnAppOpenAdClosed);
            // The used ad is dropped so that the loaded test fails and Update can fetch the next
            // one. The showing flags are cleared after the event, so a listener calling
            // ShowAppOpenAd from it is refused as already showing.
            m_appOpenAd.reset();
            m_isShowingAppOpenAd = m_appOpenShowing = false;
            break;
        default: break;
    }
}

// --- Shows ---

void AdmobAdsSystem::ShowInterstitialAd() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::INTERSTITIAL;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Show interstitial cancelled", c);
    if (!m->UseInterstitial()) return Log("Interstitial is not enabled. Show interstitial cancelled", c);
    if (m->TimeBetweenFullScreenAdShow() >= engine::Time::time() - m->m_lastTimeFullScreenAdShown)
        return Log("Max interstitial interval has not been reached. Show interstitial cancelled", c);
    if (!IsInterstitialAdLoaded()) return Log("Interstitial not loaded. Show interstitial cancelled", c);
    // The ad covering the app can itself cause a pause and a resume. This flag makes the
    // ShowAppOpenAd that follows the resume cancel, so an app-open ad does not come up on top of
    // or right after this one.
    m_appPausedInternally = true;
    Log("Interstitial is loaded -> Showing interstitial...", c);
    m_interstitialShowing = true;
    BeginFullScreen();
    // The hold and the watch begin before Show, so a failure or close that comes back finds them
    // in place and can undo them through EndFullScreen.
    closeWatch_ = StartCoroutine(CloseWatch(AdFormat::INTERSTITIAL, m_interstitialAd));
    m_interstitialAd->Show(nullptr);
}

// Does not apply the gap between full-screen ads that holds interstitials back, although closing
// the ad restarts that gap.
void AdmobAdsSystem::ShowRewarded() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::REWARDED;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Show rewarded ad cancelled", c);
    if (!m->UseRewarded()) return Log("Rewarded ad is not enabled. Show rewarded ad cancelled", c);
    if (!IsRewardedAdLoaded()) return Log("Rewarded ad not loaded. Show rewarded ad cancelled", c);
    m_appPausedInternally = true;
    Log("Rewarded ad is loaded -> Showing rewarded ad...", c);
    m_rewardedShowing = true;
    BeginFullScreen();
    closeWatch_ = StartCoroutine(CloseWatch(AdFormat::REWARDED, m_rewardedAd));
    // Taken now, so the reward callback stays tied to the ad being shown even if a later load
    // replaces the entry in seen_. The reward is given once per ad, however often the SDK reports
    // it.
    auto seen = seen_[AdFormat::REWARDED];
    m_rewardedAd->Show(OnMain([seen](AdmobAdsSystem& a) {
        if (seen && seen->reward) return;
        if (seen) seen->reward = true;
        a.m_rewardedShowing = false;
        a.Log("[Rewarded.OnUserEarnedRewardEvent]", AdLogContext::REWARDED);
        Raise(events.OnRewardEarned);
    }));
}

// Works as ShowRewarded does and raises the same OnRewardEarned, so a listener cannot tell from
// the event which of the two formats paid out; the log context does tell them apart.
void AdmobAdsSystem::ShowRewardedInterstitial() {
    const AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::REWARDED_INTERSTITIAL;
    if (!m_isSDKInitialized || !m) return Log("Admob SDK not initialized. Show rewarded interstitial ad cancelled", c);
    if (!m->UseRewardedInterstitial()) return Log("Rewarded Interstitial ad is not enabled. Show rewarded interstitialad cancelled", c);
    if (!IsRewardedInterstitialAdLoaded()) return Log("Rewarded Interstitial ad not loaded. Show rewarded interstitial ad cancelled", c);
    m_appPausedInternally = true;
    Log("Rewarded Interstitial ad is loaded -> Showing rewarded interstitial ad...", c);
    m_rewardedInterstitialShowing = true;
    BeginFullScreen();
    closeWatch_ = StartCoroutine(CloseWatch(AdFormat::REWARDED_INTERSTITIAL, m_rewardedInterstitialAd));
    auto seen = seen_[AdFormat::REWARDED_INTERSTITIAL];
    m_rewardedInterstitialAd->Show(OnMain([seen](AdmobAdsSystem& a) {
        if (seen && seen->reward) return;
        if (seen) seen->reward = true;
        a.m_rewardedInterstitialShowing = false;
        a.Log("[RewardedInterstitial.OnUserEarnedRewardEvent]", AdLogContext::REWARDED_INTERSTITIAL);
        Raise(events.OnRewardEarned);
    }));
}

void AdmobAdsSystem::ShowAppOpenAd() {
    AdsManager* m = Manager();
    const AdLogContext c = AdLogContext::APP_OPEN_AD;
    if (!m || !m->UseAppOpenAd()) return Log("AppOpenAd is not enabled. Show AppOpenAd cancelled", c);
    if (m_isShowingAppOpenAd) return Log("AppOpenAd is already being shown. Show AppOpenAd cancelled", c);
    // The flag is used up by one cancelled show. If the user clicked an ad and came back, that
    // return is skipped and the next one may show an app-open ad. It is tested before the loaded
    // check, so it is used up even when no ad is ready.
    if (m_appPausedInternally) {
        m_appPausedInternally = false;
        return Log("App paused internally/intentionally. Show AppOpenAd cancelled", c);
    }
    if (!IsAppOpenAdLoaded()) return Log("AppOpenAd ad not loaded. Show AppOpenAd cancelled", c);
    // Cleared only once the guards have passed; a cancelled call leaves the manager's flag as it
    // was.
    m->m_checkForAppOpenAdAtStartup = false;
    Log("AppOpenAd is loaded -> Showing AppOpenAd...", c);
    m_appOpenShowing = true;
    BeginFullScreen();
    closeWatch_ = StartCoroutine(CloseWatch(AdFormat::APP_OPEN_AD, m_appOpenAd));
    m_appOpenAd->Show(nullptr);
}

// --- The return to the app ---

void AdmobAdsSystem::HandleAppStateChanged(bool comingToForeground) {
    const AdsManager* m = Manager();
    if (!m || !m->UseAppOpenAd() || !comingToForeground) return;
    // The first return after launch is the start of the app itself, so it is swallowed. The flag
    // stays set while app-open ads are switched off, because the check above returns first.
    if (m_appJustLaunchedPause) {
        m_appJustLaunchedPause = false;
        return;
    }
    ShowAppOpenAd();
}

// --- The game held still under a full-screen ad ---

void AdmobAdsSystem::BeginFullScreen() {
    // The flag pairs each hold with one release, so a repeated begin or end does not reach the
    // audio listener twice.
    if (holdingGame_) return;
    holdingGame_ = true;
    engine::AudioListener::SetHold(true);
}

// Called on close, on a failed show, at shut-down and on destruction, so it must be harmless when
// no ad is up. The watch is stopped before the hold is tested, so that no timer outlives its ad.
void AdmobAdsSystem::EndFullScreen() {
    if (closeWatch_) StopCoroutine(closeWatch_);
    closeWatch_ = {};
    if (!holdingGame_) return;
    holdingGame_ = false;
    engine::AudioListener::SetHold(false);
}

engine::Routine AdmobAdsSystem::CloseWatch(AdFormat format, services::FullScreenAdPtr ad) {
    std::weak_ptr<services::IFullScreenAd> weak = ad;
    // The coroutine's own strong pointer is dropped before the wait; otherwise it would keep the
    // ad alive for the whole timeout after everyone else had let go of it.
    ad.reset();
    co_await engine::WaitForSecondsRealtime{m_fullScreenCloseTimeoutSeconds};
    // Cleared first because OnClosed calls EndFullScreen, which stops whatever closeWatch_ holds,
    // and that would be this very routine while it is still running.
    closeWatch_ = {};
    const Names n = NamesOf(format);
    auto seen = seen_[format];
    if (seen && seen->closed) co_return;
    // Marked before the ad is destroyed, so a close event set off by Destroy, or one that simply
    // arrives late, is ignored and OnClosed does not run a second time.
    if (seen) seen->closed = true;
    // The ad's close never came: take it away and give the game back, as a close would.
    Log(std::string("[") + n.tag + ".OnClosedEvent] did not come in time; the ad is closed by the game", n.context);
    if (auto shown = weak.lock()) shown->Destroy();
    OnClosed(format);
}

}  // namespace Quorvel
