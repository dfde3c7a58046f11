// The game's one analytics component. It brings the analytics service up, holds the events
// logged before the service is usable and sends them once it is. Every part of the game logs
// through FirebaseManager::Instance:
//
//   if (FirebaseManager::Instance)
//       FirebaseManager::Instance->LogEvent("minigame_play", {{"minigame_name", "excavation"},
//                                                            {"dinosaurs_name", name}});
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "services/analytics/AnalyticsService.h"

// One queued event, in the form in which it was logged; the fields of the other form stay empty.
struct FirebaseEvent {
    // three-text form: event name, name and value of its single text parameter
    std::string str1_;
    std::string str2_;
    std::string str3_;
    // list form: event name and its parameters, in order
    std::string eventName;
    std::vector<services::Parameter> parameters;

    FirebaseEvent(std::string string1, std::string string2, std::string string3)
        : str1_(std::move(string1)), str2_(std::move(string2)), str3_(std::move(string3)) {}
    FirebaseEvent(std::string _eventName, std::vector<services::Parameter> _parameters)
        : eventName(std::move(_eventName)), parameters(std::move(_parameters)) {}
};

class FirebaseManager : public engine::Component {
public:
    // --- Readiness notice ---
    using FirebaseInitialized = std::function<void()>;
    static inline engine::Event<> OnFirebaseInitialized;  // raised once, when the service is usable

    // --- The live manager (the first one; later ones remove their own component) ---
    static inline engine::Ref<FirebaseManager> Instance;

    // --- State ---
    bool isFirebaseReady_ = false;   // the dependency check succeeded
    bool isRemoteReady_ = false;     // remote values fetched and activated (set by RemoteConfigManager)
    std::vector<::FirebaseEvent> eventList;  // logged before readiness, in arrival order

    // --- Logging ---
    // Sent at once when ready, else queued (list form).
    void LogEvent(const std::string& eventName, const std::vector<services::Parameter>& parameters);
    // One text parameter; sent at once when ready, else queued in list form.
    void LogEvent(const std::string& eventName, const std::string& parameterName, const std::string& parameterValue);
    // One text parameter; sent at once when ready, else queued in three-text form.
    void FirebaseEvent(const std::string& text1, const std::string& text2, const std::string& text3);
    // 1 to 3 (name, value) text pairs are sent when ready; any other count, or not ready: nothing.
    void FirebaseEventMultiParam(const std::string& evento,
                                 const std::vector<std::pair<std::string, std::string>>& paramameters);
    // "button_tap" with "button_name" and "button_screen_name", plus a debug line; nothing when not ready.
    void FirebaseButtonTapEvent(const std::string& value1, const std::string& value2);
    bool IsFireBaseReady() const { return isFirebaseReady_; }

protected:
    void Awake() override;
    void Start() override;

private:
    void OnDependenciesChecked(services::DependencyStatus status);
    void SendQueued();
};
