// The analytics context: default instances created on first use, or the installed ones.
#include "services/analytics/AnalyticsServices.h"

#include "engine/core/MainThread.h"

namespace services {
namespace {
// Stand-in until the local implementations are wired: reports itself unavailable.
class NullAnalytics final : public IAnalyticsService {
public:
    void CheckAndFixDependenciesAsync(DependencyCallback done) override {
        engine::MainThread::Post([done = std::move(done)] { if (done) done(DependencyStatus::UnavailableOther); });
    }
    void LogEvent(std::string_view) override {}
    void LogEvent(std::string_view, std::string_view, std::string_view) override {}
    void LogEvent(std::string_view, std::span<const Parameter>) override {}
};
class NullRemoteConfig final : public IRemoteConfigService {
public:
    void SetDefaultsAsync(const std::map<std::string, std::string>& d, std::function<void()> done) override {
        defaults_ = d;
        if (done) engine::MainThread::Post(std::move(done));
    }
    void FetchAndActivateAsync(FetchCallback done) override {
        engine::MainThread::Post([done = std::move(done)] { if (done) done(FetchResult{TaskState::Faulted, "not available"}); });
    }
    void CancelFetch() override {}
    std::string GetString(std::string_view key) const override {
        auto it = defaults_.find(std::string(key));
        return it == defaults_.end() ? std::string() : it->second;
    }
private:
    std::map<std::string, std::string> defaults_;
};

std::shared_ptr<IAnalyticsService>& AnalyticsSlot() { static std::shared_ptr<IAnalyticsService> s; return s; }
std::shared_ptr<IRemoteConfigService>& RemoteSlot() { static std::shared_ptr<IRemoteConfigService> s; return s; }
}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableLogNotWritable: return "UnavailableLogNotWritable";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

std::string_view TaskStateName(TaskState state) {
    switch (state) {
        case TaskState::Completed: return "Completed";
        case TaskState::Faulted: return "Faulted";
        case TaskState::Cancelled: return "Cancelled";
    }
    return "Faulted";
}

IAnalyticsService& AnalyticsServices::analytics() {
    auto& s = AnalyticsSlot();
    if (!s) s = std::make_shared<NullAnalytics>();
    return *s;
}
IRemoteConfigService& AnalyticsServices::remoteConfig() {
    auto& s = RemoteSlot();
    if (!s) s = std::make_shared<NullRemoteConfig>();
    return *s;
}
void AnalyticsServices::Install(std::shared_ptr<IAnalyticsService> a) { AnalyticsSlot() = std::move(a); }
void AnalyticsServices::Install(std::shared_ptr<IRemoteConfigService> r) { RemoteSlot() = std::move(r); }
void AnalyticsServices::Reset() {
    AnalyticsSlot().reset();
    RemoteSlot().reset();
}

}  // namespace services
