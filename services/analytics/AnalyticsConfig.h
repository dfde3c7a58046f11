// Settings of the local analytics and remote-configuration services, read from
// content/services/analytics.json. A missing file gives the defaults below; a file that cannot
// be parsed is reported and the defaults are used.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace services {

struct AnalyticsConfig {
    bool enabled = true;                 // false: the dependency check answers UnavailableDisabled
    std::string collectorUrl;            // http(s) address for batch uploads; empty: local log only
    std::string remoteConfigSource;      // file:// or http(s):// address; empty: the bundled remote_config.json
    double connectTimeoutSeconds = 5;    // real time, every request
    double fetchTimeoutSeconds = 10;     // real time, whole remote-config fetch
    double uploadTimeoutSeconds = 15;    // real time, one batch upload
    int uploadBatchSize = 20;            // events per upload; an upload starts once this many wait
    double uploadDelaySeconds = 30;      // real time; a smaller batch goes once its oldest event waited this long
    int uploadMaxAttempts = 3;           // tries per batch in one run; then it waits for the next start
    double uploadRetrySeconds = 5;       // real time before the first retry, doubled for each further one
    std::size_t maxRemoteConfigBytes = 1u << 20;
    std::string userDir;                 // folder that holds analytics/; empty: the engine's user folder

    static constexpr double kMaxSeconds = 86400;        // any time setting: one day
    static constexpr int kMaxBatchSize = 1000;          // events per upload
    static constexpr int kMaxAttempts = 100;            // tries per batch
    static constexpr std::size_t kMaxFileBytes = 64u << 10;  // the settings file
    static constexpr std::size_t kMaxUploadBytes = 256u << 10;  // one upload's body
    static constexpr std::size_t kMaxOutboxEvents = 5000;  // events waiting on disk; the oldest go first

    // A setting past its bound (a time over kMaxSeconds, a count over its maximum) is refused
    // with a warning naming it, and its default is used.
    static AnalyticsConfig FromJson(std::string_view text, std::string* error = nullptr);
    static AnalyticsConfig Load(const std::string& path);
    static AnalyticsConfig LoadDefault();  // content/services/analytics.json

    // --- Derived places ---
    std::string AnalyticsDir() const;            // <user folder>/analytics
    std::string EventLogPath() const;            // analytics/events.jsonl
    std::string OutboxPath() const;              // analytics/outbox.jsonl: events not yet uploaded
    std::string ActiveRemoteValuesPath() const;  // analytics/remote_config.json: last activated values
    std::string RemoteSource() const;            // remoteConfigSource, or the bundled file as a file:// address
};

// A file:// address for a local path, with the characters that need it percent-encoded.
std::string FileUrl(const std::string& path);

}  // namespace services
