/*
 * Turns a JSON settings file into a settings struct and derives the paths and addresses the
 * services work with. LoadDefault names the bundled file, Load reads it under a size limit, and
 * FromJson checks each setting on its own, so one bad value costs that setting alone. A text that
 * is unreadable or is no JSON object yields the defaults and a logged error. The path methods
 * build strings and create nothing on disk.
 */
#include "services/analytics/AnalyticsConfig.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Resources.h"
#include "engine/core/TextLimits.h"

namespace services {
namespace fs = std::filesystem;

// error is written on failure only, so the caller passes it in empty and tests it afterwards, as
// Load does.
AnalyticsConfig AnalyticsConfig::FromJson(std::string_view text, std::string* error) {
    AnalyticsConfig c;
    if (!engine::TextLimits::JsonDepthWithin(text)) {
        if (error) *error = "nested too deep";
        return c;
    }
    // The false turns exceptions off: broken text gives a discarded value, which is no object
    // either, so one test covers both syntax errors and a top-level array or number.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        if (error) *error = "not a JSON object";
        return c;
    }
    // A value past its bound would overflow the timers it feeds: it is refused, with its name.
    auto refuse = [](const char* key, const std::string& bound) {
        engine::Log::Warning(std::string("analytics: setting '") + key + "' must be more than 0 and at most " + bound +
                             "; the default is used");
    };
    auto num = [&](const char* key, double& out) {
        // A missing key or a wrong type keeps the default silently; only a number out of range is
        // warned about.
        if (!j.contains(key) || !j[key].is_number()) return;
        const double v = j[key].get<double>();
        if (v > 0 && v <= kMaxSeconds) out = v;
        else refuse(key, std::to_string(static_cast<int>(kMaxSeconds)) + " seconds");
    };
    auto count = [&](const char* key, int& out, int max) {
        if (!j.contains(key) || !j[key].is_number_integer()) return;
        const auto v = j[key].get<std::int64_t>();
        // An integer beyond the signed range, such as 18446744073709551615, becomes -1 in v, so
        // unsigned numbers are first compared in their own type.
        if (j[key].is_number_unsigned() && j[key].get<std::uint64_t>() > std::uint64_t(max)) refuse(key, std::to_string(max));
        else if (v > 0 && v <= max) out = static_cast<int>(v);
        else refuse(key, std::to_string(max));
    };
    auto text_ = [&](const char* key, std::string& out) {
        if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    // userDir and maxRemoteConfigBytes are not read from the file; only code can change them.
    if (j.contains("enabled") && j["enabled"].is_boolean()) c.enabled = j["enabled"].get<bool>();
    text_("collectorUrl", c.collectorUrl);
    text_("remoteConfigSource", c.remoteConfigSource);
    num("connectTimeoutSeconds", c.connectTimeoutSeconds);
    num("fetchTimeoutSeconds", c.fetchTimeoutSeconds);
    num("uploadTimeoutSeconds", c.uploadTimeoutSeconds);
    count("uploadBatchSize", c.uploadBatchSize, kMaxBatchSize);
    num("uploadDelaySeconds", c.uploadDelaySeconds);
    count("uploadMaxAttempts", c.uploadMaxAttempts, kMaxAttempts);
    num("uploadRetrySeconds", c.uploadRetrySeconds);
    return c;
}

AnalyticsConfig AnalyticsConfig::Load(const std::string& path) {
    std::error_code ec;
    // With ec, a failed lookup counts as a missing file instead of throwing.
    if (!fs::exists(path, ec)) return AnalyticsConfig{};
    std::string error;
    auto text = engine::TextLimits::ReadFile(path, kMaxFileBytes, &error);
    if (!text) {
        engine::Log::Error("analytics: '" + path + "' " + error + "; using the default settings");
        return AnalyticsConfig{};
    }
    AnalyticsConfig c = FromJson(*text, &error);
    if (!error.empty())
        engine::Log::Error("analytics: '" + path + "' is " + error + "; using the default settings — fix the file's JSON");
    return c;
}

AnalyticsConfig AnalyticsConfig::LoadDefault() { return Load(engine::Resources::PathOf("services/analytics.json")); }

std::string AnalyticsConfig::AnalyticsDir() const {
    return (fs::path(userDir.empty() ? engine::Paths::userDir() : userDir) / "analytics").string();
}
std::string AnalyticsConfig::EventLogPath() const { return (fs::path(AnalyticsDir()) / "events.jsonl").string(); }
std::string AnalyticsConfig::OutboxPath() const { return (fs::path(AnalyticsDir()) / "outbox.jsonl").string(); }
std::string AnalyticsConfig::ActiveRemoteValuesPath() const {
    return (fs::path(AnalyticsDir()) / "remote_config.json").string();
}
std::string AnalyticsConfig::RemoteSource() const {
    if (!remoteConfigSource.empty()) return remoteConfigSource;
    std::error_code ec;
    return FileUrl(fs::absolute(engine::Resources::PathOf("remote_config.json"), ec).string());
}

std::string FileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // The bytes are taken as unsigned so that those from 0x80 up index hex correctly. A space,
    // 0x20, gives hex[2] and hex[0], so "%20".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace services
