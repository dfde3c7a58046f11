// The one context through which the game reaches its analytics and remote-configuration
// services. The default instances are created on first use from the configuration file
// content/services/analytics.json; tests and platform bindings install their own.
#pragma once
#include <memory>

#include "services/analytics/AnalyticsService.h"
#include "services/analytics/RemoteConfigService.h"

namespace services {

class AnalyticsServices {
public:
    // --- The default instances (created on first use) ---
    static IAnalyticsService& analytics();
    static IRemoteConfigService& remoteConfig();

    // --- Replacing them ---
    static void Install(std::shared_ptr<IAnalyticsService> analytics);
    static void Install(std::shared_ptr<IRemoteConfigService> remoteConfig);
    // Drops both; the next use creates fresh defaults (between tests, at shutdown).
    static void Reset();
};

}  // namespace services
