#include "services/analytics/AnalyticsConfig.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Resources.h"

namespace services {
namespace fs = std::filesystem;

AnalyticsConfig AnalyticsConfig::FromJson(std::string_view text, std::string* error) {
    AnalyticsConfig c;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        if (error) *error = "not a JSON object";
        return c;
    }
    auto num = [&](const char* key, double& out) {
        if (j.contains(key) && j[key].is_number() && j[key].get<double>() > 0) out = j[key].get<double>();
    };
    auto count = [&](const char* key, int& out) {
        if (j.contains(key) && j[key].is_number_integer() && j[key].get<int>() > 0) out = j[key].get<int>();
    };
    auto text_ = [&](const char* key, std::string& out) {
        if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    if (j.contains("enabled") && j["enabled"].is_boolean()) c.enabled = j["enabled"].get<bool>();
    text_("collectorUrl", c.collectorUrl);
    text_("remoteConfigSource", c.remoteConfigSource);
    num("connectTimeoutSeconds", c.connectTimeoutSeconds);
    num("fetchTimeoutSeconds", c.fetchTimeoutSeconds);
    num("uploadTimeoutSeconds", c.uploadTimeoutSeconds);
    count("uploadBatchSize", c.uploadBatchSize);
    num("uploadDelaySeconds", c.uploadDelaySeconds);
    count("uploadMaxAttempts", c.uploadMaxAttempts);
    num("uploadRetrySeconds", c.uploadRetrySeconds);
    return c;
}

AnalyticsConfig AnalyticsConfig::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return AnalyticsConfig{};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    AnalyticsConfig c = FromJson(ss.str(), &error);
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
