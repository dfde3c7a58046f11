// The analytics context: default instances created on first use, or the installed ones.
#include "services/analytics/AnalyticsServices.h"

#include "engine/core/Context.h"
#include "engine/net/Http.h"
#include "services/analytics/LocalAnalyticsService.h"
#include "services/analytics/LocalRemoteConfigService.h"

namespace services {
namespace {
// The services of one engine context, gone with it. The default HTTP client they use is made
// first, so it is still there when they cancel their requests on the way out.
struct Slots {
    Slots() { (void)engine::Http::Default(); }
    std::shared_ptr<IAnalyticsService> analytics;
    std::shared_ptr<IRemoteConfigService> remote;
};
Slots& S() { return engine::Context::Current().Get<Slots>(); }
std::shared_ptr<IAnalyticsService>& AnalyticsSlot() { return S().analytics; }
std::shared_ptr<IRemoteConfigService>& RemoteSlot() { return S().remote; }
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
    if (!s) s = std::make_shared<LocalAnalyticsService>(AnalyticsConfig::LoadDefault());
    return *s;
}
IRemoteConfigService& AnalyticsServices::remoteConfig() {
    auto& s = RemoteSlot();
    if (!s) s = std::make_shared<LocalRemoteConfigService>(AnalyticsConfig::LoadDefault());
    return *s;
}
void AnalyticsServices::Install(std::shared_ptr<IAnalyticsService> a) { AnalyticsSlot() = std::move(a); }
void AnalyticsServices::Install(std::shared_ptr<IRemoteConfigService> r) { RemoteSlot() = std::move(r); }
void AnalyticsServices::Reset() {
    AnalyticsSlot().reset();
    RemoteSlot().reset();
}

}  // namespace services
