// The analytics component: readiness, the queue of early events and the logging forms.
#include "game/analytics/FirebaseManager.h"

#include "services/analytics/AnalyticsServices.h"

namespace {
services::IAnalyticsService& Service() { return services::AnalyticsServices::analytics(); }
}  // namespace

void FirebaseManager::Awake() {
    // A later manager (a second copy of the persistent object's scene, say) takes itself off
    // its object and leaves the first one's queue and state alone.
    engine::RegisterFirstOrRemoveComponent(Instance, this);
}

void FirebaseManager::Start() {
    // Asking for the remote-configuration instance first creates it, so it is in place before
    // anyone hears that the service is usable.
    services::AnalyticsServices::remoteConfig();
    engine::Ref<FirebaseManager> self(this);
    Service().CheckAndFixDependenciesAsync([self](services::DependencyStatus status) {
        if (FirebaseManager* m = self.get()) m->OnDependenciesChecked(status);
    });
}

void FirebaseManager::OnDependenciesChecked(services::DependencyStatus status) {
    if (status != services::DependencyStatus::Available) {
        Debug::LogError("Could not resolve all Firebase dependencies: " +
                        std::string(services::DependencyStatusName(status)));
        isFirebaseReady_ = false;
        return;
    }
    isFirebaseReady_ = true;
    if (OnFirebaseInitialized.HasHandlers()) OnFirebaseInitialized.Raise();
    SendQueued();
}

void FirebaseManager::SendQueued() {
    // Swap first: a subscriber or the service may log again while the queue is being sent.
    std::vector<::FirebaseEvent> queued;
    queued.swap(eventList);
    for (const ::FirebaseEvent& e : queued) {
        if (!e.str1_.empty())
            Service().LogEvent(e.str1_, e.str2_, e.str3_);
        else
            Service().LogEvent(e.eventName, std::span<const services::Parameter>(e.parameters));
    }
}

void FirebaseManager::LogEvent(const std::string& eventName, const std::vector<services::Parameter>& parameters) {
    if (isFirebaseReady_)
        Service().LogEvent(eventName, std::span<const services::Parameter>(parameters));
    else
        eventList.emplace_back(eventName, parameters);
}

void FirebaseManager::LogEvent(const std::string& eventName, const std::string& parameterName,
                               const std::string& parameterValue) {
    if (isFirebaseReady_)
        Service().LogEvent(eventName, parameterName, parameterValue);
    else
        eventList.emplace_back(eventName, std::vector<services::Parameter>{{parameterName, parameterValue}});
}

void FirebaseManager::FirebaseEvent(const std::string& text1, const std::string& text2, const std::string& text3) {
    if (isFirebaseReady_)
        Service().LogEvent(text1, text2, text3);
    else
        eventList.emplace_back(text1, text2, text3);
}

void FirebaseManager::FirebaseEventMultiParam(const std::string& evento,
                                              const std::vector<std::pair<std::string, std::string>>& paramameters) {
    if (!isFirebaseReady_) return;
    if (paramameters.empty() || paramameters.size() > 3) return;
    std::vector<services::Parameter> list;
    list.reserve(paramameters.size());
    for (const auto& [name, value] : paramameters) list.emplace_back(name, value);
    Service().LogEvent(evento, std::span<const services::Parameter>(list));
}

void FirebaseManager::FirebaseButtonTapEvent(const std::string& value1, const std::string& value2) {
    if (!isFirebaseReady_) return;
    FirebaseEventMultiParam("button_tap", {{"button_name", value1}, {"button_screen_name", value2}});
    engine::Log::Info("FIREBASE_EVENT button_tap // button_name: " + value1 + ", button_screen_name: " + value2);
}
