// The desktop analytics service: each event is one JSON line in analytics/events.jsonl in the
// user folder,
//   {"time": 12.5, "name": "minigame_play", "params": [{"name": "minigame_name", "type": "string", "value": "puzzle"}]}
// ("time" is real seconds since the start; "type" is "string", "int" or "double"). Nothing but
// the game's own event and parameters goes in: no device identifier, no location, no other
// personal data. With a collector address set, events are also kept in analytics/outbox.jsonl
// and uploaded in batches (when a batch is full, or a little later when it does not fill); a
// batch stays on disk until the collector has accepted it, so what one run could not send goes
// out in a later one.
#pragma once
#include <memory>
#include <thread>

#include "services/analytics/AnalyticsConfig.h"
#include "services/analytics/AnalyticsService.h"

namespace engine { class Http; }

namespace services {

class LocalAnalyticsService final : public IAnalyticsService {
public:
    // `http` serves the uploads; null means engine::Http::Default(). It must outlive the service.
    explicit LocalAnalyticsService(AnalyticsConfig config, engine::Http* http = nullptr);
    ~LocalAnalyticsService() override;

    // --- IAnalyticsService ---
    void CheckAndFixDependenciesAsync(DependencyCallback done) override;  // file checks on a worker
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, std::string_view parameterName, std::string_view parameterValue) override;
    void LogEvent(std::string_view name, std::span<const Parameter> parameters) override;

    // --- Upload ---
    void Flush();              // starts uploading the waiting events now (no-op without a collector)
    int unsentCount() const;   // events in the outbox
    bool uploading() const;

    const AnalyticsConfig& config() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread check_;
};

}  // namespace services
