// A scripted analytics service for scene tests: it answers the dependency check with the status
// it is given and keeps every event in memory, so a test can assert what a scene logged.
//
//   auto analytics = testing_support::RecordingAnalytics::Install();
//   ... run the scene ...
//   EXPECT_EQ(analytics->Named("minigame_play").size(), 1u);
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThread.h"
#include "services/analytics/AnalyticsServices.h"

namespace testing_support {

class RecordingAnalytics final : public services::IAnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<services::Parameter> parameters;
        const services::Parameter* Find(const std::string& parameterName) const {  // null when absent
            for (const auto& p : parameters)
                if (p.name == parameterName) return &p;
            return nullptr;
        }
    };

    services::DependencyStatus status = services::DependencyStatus::Available;  // the check's answer
    std::vector<Event> events;  // valid events, in the order they were sent
    int checks = 0;

    // Installs a fresh recorder as the game's analytics service.
    static std::shared_ptr<RecordingAnalytics> Install() {
        auto r = std::make_shared<RecordingAnalytics>();
        services::AnalyticsServices::Install(std::shared_ptr<services::IAnalyticsService>(r));
        return r;
    }

    void CheckAndFixDependenciesAsync(DependencyCallback done) override {
        ++checks;
        engine::MainThread::Post([status = status, done = std::move(done)] { if (done) done(status); });
    }
    void LogEvent(std::string_view name) override { Record(name, {}); }
    void LogEvent(std::string_view name, std::string_view parameterName, std::string_view parameterValue) override {
        services::Parameter p(std::string(parameterName), parameterValue);
        Record(name, std::span<const services::Parameter>(&p, 1));
    }
    void LogEvent(std::string_view name, std::span<const services::Parameter> parameters) override {
        Record(name, parameters);
    }

    int Count(const std::string& name) const {
        int n = 0;
        for (const Event& e : events) n += e.name == name;
        return n;
    }
    std::vector<Event> Named(const std::string& name) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.name == name) out.push_back(e);
        return out;
    }

private:
    // Holds events to the same limits as the real service, so a test sees what would be dropped.
    void Record(std::string_view name, std::span<const services::Parameter> parameters) {
        if (!services::ValidateEvent(name, parameters).empty()) return;
        events.push_back({std::string(name), {parameters.begin(), parameters.end()}});
    }
};

}  // namespace testing_support
