/*
 * Holds the app's start behind a loading screen until an app-open ad has been shown and closed, or
 * until a wait runs out. Start raises StopApp, decides whether this start is due an ad and runs
 * WaitAndHide; a load event can cut that wait short. The paths that show the screen end in Hide,
 * where released_ makes InitApp fire once.
 */
#include "ads/manager/AppOpenAdLoading.h"

#include "ads/manager/AdsManager.h"
#include "engine/storage/Preferences.h"

namespace Quorvel {

void AppOpenAdLoading::Awake() {
    if (engine::GameObject* screen = m_loadingGameObject.get()) screen->SetActive(false);
}

void AppOpenAdLoading::Start() {
    StopApp();
    AdsManager* manager = AdsManager::Instance.get();
    if (!manager || !manager->m_useAppOpenAd || !manager->m_checkForAppOpenAdAtStartup) {
        // Set before InitApp, so a later Hide cannot raise it a second time. The stored counter is
        // left untouched on this path.
        released_ = true;
        InitApp();
        return;
    }
    // Only the first such start of a run counts.
    manager->m_checkForAppOpenAdAtStartup = false;

    // A frequency of 0 is never due: the remainder of n by 0 is taken as n.
    const int frequency = manager->m_appOpenAdFrequency;
    const int n = engine::Preferences::GetInt(PP_TIMES_OPENED, 0) + 1;
    // With a frequency of 3 and a stored 0, three starts give n = 1, 2 and 3; the third is due and
    // stores 0, so the cycle begins again.
    const bool due = frequency != 0 && n % frequency == 0;
    engine::Preferences::SetInt(PP_TIMES_OPENED, due ? 0 : n);
    engine::Preferences::Save();

    bool loaded = false;
    if (due) {
        loaded = manager->IsAppOpenAdLoaded();
        engine::Ref<AppOpenAdLoading> self(this);
        // An ad that is already loaded needs no load handler: WaitAndHide gets loaded = true and
        // requests the show itself after one second.
        if (!loaded)
            loadedToken_ = AdsManager::OnAppOpenAdLoaded.Add([self] {
                if (AppOpenAdLoading* s = self.get()) s->OnAppOpenAdLoaded();
            });
        closedToken_ = AdsManager::OnAppOpenAdClosed.Add([self] {
            if (AppOpenAdLoading* s = self.get()) s->OnAppOpenAdClosed();
        });
    }
    m_waitForAppOpenAdCR = StartCoroutine(WaitAndHide(!due, loaded));
}

void AppOpenAdLoading::OnDestroy() {
    UnsubscribeLoaded();
    UnsubscribeClosed();
}

void AppOpenAdLoading::Show() {
    if (engine::GameObject* screen = m_loadingGameObject.get()) screen->SetActive(true);
}

void AppOpenAdLoading::Hide() {
    UnsubscribeClosed();
    // A close that arrives in time cancels the fallback timer set by RequestShow.
    if (releaseCR_) StopCoroutine(releaseCR_);
    releaseCR_ = {};
    if (engine::GameObject* screen = m_loadingGameObject.get()) screen->SetActive(false);
    if (released_) return;
    released_ = true;
    InitApp();
}

engine::Routine AppOpenAdLoading::WaitAndHide(bool isFake, bool appOpenAdLoaded) {
    Show();
    if (!isFake && appOpenAdLoaded) {
        co_await engine::WaitForSeconds{1.0f};
        RequestShow();
        co_return;  // the screen stays until the ad is closed
    }
    co_await engine::WaitForSeconds{m_maxTimeInSeconds};
    // From here the ad is too late: a later load event must not show it over the running app.
    if (!isFake) UnsubscribeLoaded();
    Hide();
}

void AppOpenAdLoading::OnAppOpenAdLoaded() {
    if (m_waitForAppOpenAdCR) StopCoroutine(m_waitForAppOpenAdCR);
    m_waitForAppOpenAdCR = {};
    UnsubscribeLoaded();
    RequestShow();
}

void AppOpenAdLoading::OnAppOpenAdClosed() { Hide(); }

void AppOpenAdLoading::RequestShow() {
    if (AdsManager* manager = AdsManager::Instance.get()) manager->ShowAppOpenAd();
    if (released_) return;  // the ad closed at once
    releaseCR_ = StartCoroutine(ReleaseIfNoClose());
}

engine::Routine AppOpenAdLoading::ReleaseIfNoClose() {
    co_await engine::WaitForSecondsRealtime{RELEASE_AFTER_SHOW_SECONDS};
    // Cleared first, so that Hide does not stop the coroutine it is being called from.
    releaseCR_ = {};
    if (AdsManager* manager = AdsManager::Instance.get())
        manager->Log("App open ad was not closed. Loading screen released", AdLogContext::APP_OPEN_AD, true);
    Hide();
}

void AppOpenAdLoading::UnsubscribeLoaded() {
    if (loadedToken_) AdsManager::OnAppOpenAdLoaded.Remove(loadedToken_);
    loadedToken_ = 0;
}

void AppOpenAdLoading::UnsubscribeClosed() {
    if (closedToken_) AdsManager::OnAppOpenAdClosed.Remove(closedToken_);
    closedToken_ = 0;
}

}  // namespace Quorvel
