// The loading screen that holds the app's first start behind it so an app-open ad can be shown
// before the game begins. Every counted start adds one to a stored counter; every
// m_appOpenAdFrequency-th start waits a short time for the ad and shows it, the others show the
// screen for the same time without one. It runs only where app-open ads are switched on.
//
// Index
//   Settings          the screen, the wait, the two notifications bound by the scene
//   Operations        StopApp, InitApp, Show, Hide, WaitAndHide
//   Handlers          OnAppOpenAdLoaded, OnAppOpenAdClosed (the manager's events)
#pragma once
#include <string>

#include "engine/core/Core.h"

namespace Quorvel {

class AppOpenAdLoading : public engine::Component {
public:
    static inline const std::string PP_TIMES_OPENED = "RaCP^kp9srsL7gHE0tV$z$W";
    // A show request that is never followed by a close (the adapter refused, the ad failed to
    // show) would leave the child in front of a screen that never goes away.
    static constexpr float RELEASE_AFTER_SHOW_SECONDS = 5.0f;  // real time

    // --- Settings (the scene's) ---
    engine::Ref<engine::GameObject> m_loadingGameObject;  // hidden when the component is created
    float m_maxTimeInSeconds = 2;                          // seconds, game time; 1 to 10
    engine::Event<> m_StopApp;                             // the scene holds back its own start
    engine::Event<> m_InitApp;                             // the scene begins

    // --- Run-time state ---
    engine::Coroutine m_waitForAppOpenAdCR;

    // --- Operations ---
    void StopApp() { m_StopApp.Raise(); }
    void InitApp() { m_InitApp.Raise(); }
    void Show();
    void Hide();  // at most once per component: the app is released once
    engine::Routine WaitAndHide(bool isFake, bool appOpenAdLoaded);

    // --- Handlers ---
    void OnAppOpenAdLoaded();
    void OnAppOpenAdClosed();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void RequestShow();
    engine::Routine ReleaseIfNoClose();
    void UnsubscribeLoaded();
    void UnsubscribeClosed();

    engine::EventToken loadedToken_ = 0, closedToken_ = 0;
    engine::Coroutine releaseCR_;
    bool released_ = false;
};

}  // namespace Quorvel
