/*
 * Ties a button's click event to one analytics event. Awake copies the parameters and subscribes
 * through AnalyticsUiSeam, so the seam must be wired before then, and later edits to the
 * parameters need another CopyParameters call.
 */
#include "game/analytics/FirebaseButtonTap.h"

#include "game/analytics/CrossPromoSeams.h"
#include "game/analytics/FirebaseManager.h"

void FirebaseButtonTap::Awake() {
    CopyParameters();
    engine::Component* b = AnalyticsUiSeam::findButton ? AnalyticsUiSeam::findButton(*gameObject()) : nullptr;
    button = b;
    engine::Event<>* clicks = (b && AnalyticsUiSeam::clickEvent) ? AnalyticsUiSeam::clickEvent(*b) : nullptr;
    if (!clicks) {
        Debug::LogWarning("FirebaseButtonTap on '" + gameObject()->name() +
                          "' found no button on its object; its event '" + eventName + "' is never logged");
        return;
    }
    // The handler holds a Ref instead of a bare this, so a click that arrives after the component
    // is gone does nothing.
    engine::Ref<FirebaseButtonTap> self(this);
    clickToken_ = clicks->Add([self] {
        if (FirebaseButtonTap* me = self.get()) me->LogEvent();
    });
}

void FirebaseButtonTap::OnDestroy() {
    engine::Component* b = button.get();
    // A zero token means Awake never subscribed. The button and the seam are checked again because
    // either may have gone since.
    if (clickToken_ && b && AnalyticsUiSeam::clickEvent)
        if (engine::Event<>* clicks = AnalyticsUiSeam::clickEvent(*b)) clicks->Remove(clickToken_);
    clickToken_ = 0;
}

void FirebaseButtonTap::CopyParameters() {
    _parameters.clear();
    _parameters.reserve(parameters.size());
    for (const FirebaseParameter& p : parameters) _parameters.emplace_back(p.paramName, p.paramValue);
}

void FirebaseButtonTap::LogEvent() {
    if (!FirebaseManager::Instance) return;  // a test scene without the persistent objects
    FirebaseManager::Instance->LogEvent(eventName, _parameters);
}
