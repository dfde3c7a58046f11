// The desktop remote-configuration service: fetches one JSON object from the configured source
// (file:// or http(s)://, by default the bundled content/remote_config.json) with a timeout,
// activates its members at once and keeps them in analytics/remote_config.json in the user
// folder, so a start without network still has the last activated values.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "services/analytics/AnalyticsConfig.h"
#include "services/analytics/RemoteConfigService.h"

namespace engine { class Http; }

namespace services {

class LocalRemoteConfigService final : public IRemoteConfigService {
public:
    // `http` serves the fetches; null means engine::Http::Default(). It must outlive the service.
    explicit LocalRemoteConfigService(AnalyticsConfig config, engine::Http* http = nullptr);
    ~LocalRemoteConfigService() override;  // a fetch in flight is cancelled; its callback never runs

    // --- IRemoteConfigService ---
    void SetDefaultsAsync(const std::map<std::string, std::string>& defaults, std::function<void()> done = {}) override;
    void FetchAndActivateAsync(FetchCallback done) override;
    void CancelFetch() override;
    std::string GetString(std::string_view key) const override;

    const std::map<std::string, std::string>& activeValues() const;
    bool fetching() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

// The members of a JSON object as texts (strings as they are, anything else as compact JSON);
// false when the text is not a JSON object.
bool ParseRemoteValues(const std::string& text, std::map<std::string, std::string>& out, std::string* error = nullptr);

}  // namespace services
