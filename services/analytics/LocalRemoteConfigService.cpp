/*
 * Turns a fetched JSON object into a flat table of texts and answers lookups from it. All state
 * sits in one shared Core: the constructor fills the active table from disk, a successful fetch
 * replaces it and rewrites the disk copy, and a lookup reads the active table first, then the
 * defaults. Requests hold Core only weakly, so a response that arrives after the service is gone
 * changes nothing.
 */
#include "services/analytics/LocalRemoteConfigService.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/TextLimits.h"
#include "engine/net/Http.h"

namespace services {
namespace fs = std::filesystem;

// Clears `out` only after the document is accepted, so a failed call leaves the caller's table as
// it was. For example {"a": "x", "b": [1, 2], "c": null} gives a = x, b = [1,2] and c = null, the
// last as the four-letter text.
bool ParseRemoteValues(const std::string& text, std::map<std::string, std::string>& out, std::string* error) {
    // Values that are no text are printed back to text, which walks them recursively.
    if (!engine::TextLimits::JsonDepthWithin(text)) {
        if (error)
            *error = "the document is nested more than " + std::to_string(engine::TextLimits::kMaxJsonDepth) +
                     " levels deep";
        return false;
    }
    // With exceptions off, bad input gives a discarded value. That is no object either, so the one
    // test below refuses both cases.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        if (error) *error = j.is_discarded() ? "the document is not valid JSON" : "the document is not a JSON object";
        return false;
    }
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = it->is_string() ? it->get<std::string>()
                                        : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

struct LocalRemoteConfigService::Core {
    AnalyticsConfig config;
    engine::Http* http = nullptr;
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::string> active;
    // Requests sent but not yet answered. Nothing stops a second fetch while one runs, hence a
    // set.
    std::set<engine::HttpRequestId> inFlight;

    // A missing file is normal on a first run and passes silently. A file that cannot be read or
    // parsed leaves `active` empty, so lookups use the defaults.
    void LoadKept() {
        const std::string path = config.ActiveRemoteValuesPath();
        std::error_code ec;
        if (!fs::exists(path, ec)) return;
        std::string error;
        auto text = engine::TextLimits::ReadFile(path, config.maxRemoteConfigBytes, &error);
        if (!text || !ParseRemoteValues(*text, active, &error))
            engine::Log::Warning("remote config: ignoring the kept values in '" + config.ActiveRemoteValuesPath() +
                                 "': " + error + "; the next fetch replaces them");
    }

    // Stores the response body unchanged, so LoadKept reads it through the same parser and limits.
    // A failed directory creation is not reported here, because the write after it then fails and
    // gives the warning.
    void Keep(const std::string& text) {
        std::error_code ec;
        fs::create_directories(config.AnalyticsDir(), ec);
        const std::string path = config.ActiveRemoteValuesPath();
        std::string error;
        if (!engine::TextLimits::WriteFileAtomically(path, text, &error))
            engine::Log::Warning("remote config: " + error + "; the values last only for this run");
    }

    FetchResult Finish(const engine::HttpResponse& r, const std::string& source) {
        // Tested before ok(), so that a cancelled request is not reported as a fault.
        if (r.cancelled) return {TaskState::Cancelled, {}};
        if (!r.ok()) {
            std::string why = r.timedOut ? "timed out" : !r.error.empty() ? r.error : "status " + std::to_string(r.status);
            return {TaskState::Faulted, "fetching " + engine::Http::Redact(source) + " failed: " + why};
        }
        std::map<std::string, std::string> values;
        std::string error;
        if (!ParseRemoteValues(r.body, values, &error))
            return {TaskState::Faulted, "the values from " + engine::Http::Redact(source) + " were refused: " + error};
        // The table is replaced, not merged: a key missing from the new document falls back to its
        // default. This happens before the disk write, so a failed write does not cost the running
        // game its new values.
        active = std::move(values);
        Keep(r.body);
        return {TaskState::Completed, {}};
    }
};

LocalRemoteConfigService::LocalRemoteConfigService(AnalyticsConfig config, engine::Http* http)
    : core_(std::make_shared<Core>()) {
    core_->config = std::move(config);
    core_->http = http ? http : &engine::Http::Default();
    core_->LoadKept();
}

LocalRemoteConfigService::~LocalRemoteConfigService() { CancelFetch(); }

void LocalRemoteConfigService::SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                                                std::function<void()> done) {
    // Kept at once so a read right after the call already sees them; only the notice is queued.
    core_->defaults = defaults;
    if (done) engine::MainThread::Post(std::move(done));
}

void LocalRemoteConfigService::FetchAndActivateAsync(FetchCallback done) {
    if (!core_->config.enabled) {
        // Posted, so that `done` does not run inside this call.
        engine::MainThread::Post([done = std::move(done)] {
            if (done) done({TaskState::Faulted, "remote configuration is switched off in the settings"});
        });
        return;
    }
    const std::string source = core_->config.RemoteSource();
    // A strong pointer in the callback would keep Core alive until the response, and `done` could
    // then run after the service was destroyed.
    std::weak_ptr<Core> weak = core_;
    // The callback is built before Send returns the id, so both share this cell, which is filled
    // afterwards.
    auto id = std::make_shared<engine::HttpRequestId>(0);
    *id = core_->http->Send({.url = source,
                             .connectTimeout = core_->config.connectTimeoutSeconds,
                             .totalTimeout = core_->config.fetchTimeoutSeconds,
                             .maxBytes = core_->config.maxRemoteConfigBytes},
                            [weak, id, source, done = std::move(done)](const engine::HttpResponse& r) {
                                auto core = weak.lock();
                                if (!core) return;
                                core->inFlight.erase(*id);
                                FetchResult result = core->Finish(r, source);
                                if (result.IsFaulted()) engine::Log::Warning("remote config: " + result.error);
                                if (done) done(result);
                            });
    if (*id) core_->inFlight.insert(*id);
}

void LocalRemoteConfigService::CancelFetch() {
    for (engine::HttpRequestId id : core_->inFlight) core_->http->Cancel(id);
}

std::string LocalRemoteConfigService::GetString(std::string_view key) const {
    // The map's default comparison has no lookup by string_view, so the key is copied. An active
    // value that is an empty text still hides the default.
    const std::string k(key);
    if (auto it = core_->active.find(k); it != core_->active.end()) return it->second;
    if (auto it = core_->defaults.find(k); it != core_->defaults.end()) return it->second;
    return {};
}

const std::map<std::string, std::string>& LocalRemoteConfigService::activeValues() const { return core_->active; }
// Can stay true after CancelFetch, until the response callback has removed the id.
bool LocalRemoteConfigService::fetching() const { return !core_->inFlight.empty(); }

}  // namespace services
