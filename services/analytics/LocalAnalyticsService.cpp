/*
 * Writes each valid event as one JSON line to a local log and, when a collector address is set, to
 * an outbox file that is uploaded in batches. Core holds the state and allows one upload at a
 * time: Flush sends the first lines of the outbox, and Uploaded removes them on success or
 * schedules a retry. An event leaves the outbox only after a successful reply or when the outbox
 * is trimmed or cleaned, so unsent events survive a restart. Timers and callbacks hold Core weakly
 * and do nothing once the service is gone.
 */
#include "services/analytics/LocalAnalyticsService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/TextLimits.h"
#include "engine/core/Time.h"
#include "engine/net/Http.h"

namespace services {
namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {
bool AppendLine(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << line << '\n';
    // Flushed before the result is read, so a write that fails only when the buffer is emptied
    // still returns false.
    out.flush();
    return static_cast<bool>(out);
}

// A missing file gives an empty list, the same as an empty one.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(std::move(l));
    return lines;
}

// Replaces a file's contents in one step, so a crash leaves the old or the new file, never half.
bool ReplaceLines(const std::string& path, const std::vector<std::string>& lines, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + '\n';
    return engine::TextLimits::WriteFileAtomically(path, text);
}

// The outbox is pasted into upload bodies as it stands, so a line that is not an event this
// service wrote (a torn write, a hand edit, a bug) would make every upload fail for ever.
constexpr std::size_t kMaxLineBytes = 16u << 10;

// Returns the reason a line is refused, or empty when it is good. It accepts the exact shape that
// Core::Write produces, so a change to the format there must be made here too, or the next read of
// the outbox drops the new lines.
std::string WhyNotAnEvent(const std::string& line) {
    if (line.size() > kMaxLineBytes) return "longer than " + std::to_string(kMaxLineBytes) + " bytes";
    // A written event nests three deep: the line's object, the params array and one parameter's
    // object.
    if (!engine::TextLimits::JsonDepthWithin(line, 4)) return "nested too deep";
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return "not a JSON object";
    auto time = j.find("time");
    auto name = j.find("name");
    auto params = j.find("params");
    if (time == j.end() || !time->is_number() || !std::isfinite(time->get<double>())) return "no time";
    if (name == j.end() || !name->is_string()) return "no name";
    if (params == j.end() || !params->is_array()) return "no parameters";
    // The three known members were found above, so any other size means there are extra ones.
    if (j.size() != 3) return "unknown members";
    std::vector<Parameter> parsed;
    for (const auto& p : *params) {
        if (!p.is_object() || p.size() != 3 || !p.contains("name") || !p["name"].is_string() || !p.contains("type") ||
            !p.contains("value"))
            return "a malformed parameter";
        const auto& type = p["type"];
        const auto& value = p["value"];
        const std::string pname = p["name"].get<std::string>();
        if (type == "string" && value.is_string()) parsed.emplace_back(pname, value.get<std::string>());
        else if (type == "int" && value.is_number_integer()) parsed.emplace_back(pname, value.get<std::int64_t>());
        else if (type == "double" && value.is_number()) parsed.emplace_back(pname, value.get<double>());
        else return "a parameter of the wrong type";
    }
    // The rebuilt event must also pass the limits that applied when it was logged.
    return ValidateEvent(name->get<std::string>(), parsed);
}

// The waiting events, oldest first: lines that are no valid event are dropped, and past the
// cap the oldest go. Either way the file is rewritten and the count logged, so the outbox and
// this list agree line for line.
std::vector<std::string> ReadOutbox(const std::string& path) {
    std::vector<std::string> all = ReadLines(path);
    std::vector<std::string> kept;
    kept.reserve(all.size());
    std::size_t invalid = 0;
    std::string firstWhy;
    for (std::string& l : all) {
        std::string why = WhyNotAnEvent(l);
        if (why.empty()) {
            kept.push_back(std::move(l));
        } else if (invalid++ == 0) {
            firstWhy = why;
        }
    }
    std::size_t overflow = 0;
    if (kept.size() > AnalyticsConfig::kMaxOutboxEvents) {
        // With 5003 valid lines overflow is 3, and the three at the front, the oldest, are erased.
        overflow = kept.size() - AnalyticsConfig::kMaxOutboxEvents;
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(overflow));
    }
    // In the usual case nothing was dropped and the file is left untouched.
    if (invalid == 0 && overflow == 0) return kept;
    if (invalid)
        engine::Log::Warning("analytics: dropped " + std::to_string(invalid) + " line(s) of '" + path +
                             "' that are no valid event (the first: " + firstWhy + ")");
    if (overflow)
        engine::Log::Warning("analytics: the outbox holds more than " + std::to_string(AnalyticsConfig::kMaxOutboxEvents) +
                             " events; dropped the " + std::to_string(overflow) + " oldest");
    if (!ReplaceLines(path, kept, 0)) engine::Log::Warning("analytics: could not rewrite '" + path + "'");
    return kept;
}

// Timers take whole milliseconds; a delay is held to the longest a setting may ask for.
std::chrono::milliseconds DelayOf(double seconds) {
    // Written as a negation so that NaN also gives no delay.
    if (!(seconds > 0)) return std::chrono::milliseconds(0);
    // The cap comes before the conversion because doubled retry delays can outgrow a long long: 5
    // seconds doubled 98 times is held to 86400 seconds, or 86400000 ms.
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, AnalyticsConfig::kMaxSeconds) * 1000.0));
}

// Runs on the worker thread with its own copy of the settings. Opening in append mode creates a
// missing log and leaves an existing one's contents alone; a folder that could not be created
// shows up as a failed open.
DependencyStatus Check(const AnalyticsConfig& config) {
    if (!config.enabled) return DependencyStatus::UnavailableDisabled;
    std::error_code ec;
    fs::create_directories(config.AnalyticsDir(), ec);
    std::ofstream out(config.EventLogPath(), std::ios::binary | std::ios::app);
    if (!out) return DependencyStatus::UnavailableLogNotWritable;
    return DependencyStatus::Available;
}
}  // namespace

struct LocalAnalyticsService::Core : std::enable_shared_from_this<Core> {
    AnalyticsConfig config;
    // Not owned: it must outlive the service, whose destructor may still cancel a request through
    // it.
    engine::Http* http = nullptr;
    bool warnedUnwritable = false;
    // Number of events in the outbox, including those of an upload under way. It is counted up on
    // each append and set afresh whenever the outbox is read.
    int unsent = 0;
    // 0 means that no upload is under way.
    engine::HttpRequestId inFlight = 0;
    // How many lines at the front of the outbox the current request carries; Uploaded cuts off
    // that many.
    std::size_t inFlightCount = 0;
    // Failures in a row; a success or the public Flush sets it back to 0.
    int failedAttempts = 0;
    bool retryScheduled = false;
    bool flushTimer = false;
    bool gaveUp = false;  // this run's tries are spent; the outbox waits for the next start

    void Write(std::string_view name, std::span<const Parameter> parameters) {
        if (!config.enabled) return;
        if (std::string why = ValidateEvent(name, parameters); !why.empty()) {
            engine::Log::Warning("analytics: event dropped: " + why);
            return;
        }
        // The ordered type keeps members in the order they are added, so every line reads time,
        // name, params.
        ordered_json params = ordered_json::array();
        for (const Parameter& p : parameters) {
            ordered_json e;
            e["name"] = p.name;
            if (const auto* s = std::get_if<std::string>(&p.value)) {
                e["type"] = "string";
                e["value"] = *s;
            } else if (const auto* i = std::get_if<std::int64_t>(&p.value)) {
                e["type"] = "int";
                e["value"] = *i;
            } else {
                e["type"] = "double";
                e["value"] = std::get<double>(p.value);
            }
            params.push_back(std::move(e));
        }
        ordered_json line;
        line["time"] = engine::Time::realtimeSinceStartupAsDouble();
        line["name"] = std::string(name);
        line["params"] = std::move(params);
        // An indent of -1 keeps the event on one line, and line breaks inside texts are escaped,
        // which the line-based files depend on. The replace handler substitutes bad UTF-8 where
        // the default would throw.
        const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

        std::error_code ec;
        fs::create_directories(config.AnalyticsDir(), ec);
        if (!AppendLine(config.EventLogPath(), text)) {
            if (!warnedUnwritable)
                engine::Log::Warning("analytics: cannot write '" + config.EventLogPath() +
                                     "'; events are not kept — check that the user folder is writable");
            warnedUnwritable = true;
            return;
        }
        // Without a collector the outbox would only grow, so the event stays in the log alone.
        if (config.collectorUrl.empty()) return;
        if (!AppendLine(config.OutboxPath(), text)) return;
        // The trim below starts at 5501 events, the cap of 5000 plus a tenth. It waits while an
        // upload is under way because it removes lines from the front, and Uploaded would then cut
        // off events that were never sent.
        ++unsent;
        // Trimmed in steps, so a collector that stays away costs one rewrite per many events.
        if (static_cast<std::size_t>(unsent) > AnalyticsConfig::kMaxOutboxEvents + AnalyticsConfig::kMaxOutboxEvents / 10 &&
            !inFlight)
            unsent = static_cast<int>(ReadOutbox(config.OutboxPath()).size());
        if (unsent >= config.uploadBatchSize)
            Flush();
        else
            FlushSoon();
    }

    // A batch that does not fill still goes out a little later.
    void FlushSoon() {
        // One timer serves all waiting events: the first starts it and later ones join it. It is
        // not stopped when a full batch goes out earlier; Flush then finds whatever is left, or
        // nothing.
        if (flushTimer || config.collectorUrl.empty()) return;
        flushTimer = true;
        FlushLater(weak_from_this(), config.uploadDelaySeconds);
    }

    // Static, with a weak pointer taken by value, because the coroutine may resume after the
    // service is destroyed.
    static engine::Task FlushLater(std::weak_ptr<Core> weak, double seconds) {
        co_await engine::Delay(DelayOf(seconds));
        if (auto core = weak.lock()) {
            // Cleared before Flush, so events that come later can start a new timer.
            core->flushTimer = false;
            core->Flush();
        }
    }

    void Flush() {
        // Nothing is lost by returning here: the events stay in the outbox. A pending retry also
        // blocks new events from cutting its delay short.
        if (config.collectorUrl.empty() || inFlight || retryScheduled || gaveUp || !http) return;
        std::vector<std::string> lines = ReadOutbox(config.OutboxPath());
        unsent = static_cast<int>(lines.size());
        if (lines.empty()) return;
        // A batch ends at its event count or its size, whichever comes first; one event always goes.
        const std::size_t most = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(config.uploadBatchSize));
        std::string body = "{\"events\":[";
        std::size_t n = 0;
        // The 3 leaves room for the comma before this event and the closing "]}". An event that
        // would pass the byte limit starts the next batch.
        for (; n < most && (n == 0 || body.size() + lines[n].size() + 3 <= AnalyticsConfig::kMaxUploadBytes); ++n) {
            if (n) body += ',';
            body += lines[n];
        }
        body += "]}";
        inFlightCount = n;
        std::weak_ptr<Core> weak = weak_from_this();
        inFlight = http->Send({.url = config.collectorUrl,
                               .method = "POST",
                               .body = std::move(body),
                               .headers = {{"Content-Type", "application/json"}},
                               .connectTimeout = config.connectTimeoutSeconds,
                               .totalTimeout = config.uploadTimeoutSeconds,
                               .maxBytes = 64u << 10},
                              [weak](const engine::HttpResponse& r) {
                                  if (auto core = weak.lock()) core->Uploaded(r);
                              });
    }

    void Uploaded(const engine::HttpResponse& r) {
        // Must come first, since the Flush calls below return at once while a request is marked as
        // under way.
        inFlight = 0;
        // A cancelled request counts as no failure and starts no retry; its events stay in the
        // outbox.
        if (r.cancelled) return;
        if (r.ok()) {
            // Only this batch leaves the outbox: events logged during the upload were appended
            // after it and stay.
            // The outbox was cleaned when the batch was read, and only valid events were added
            // since, so its first lines are the batch.
            std::vector<std::string> lines = ReadLines(config.OutboxPath());
            // The outbox may have been shortened or deleted from outside meanwhile, so the cut is
            // held to the lines that are there.
            std::size_t sent = std::min(inFlightCount, lines.size());
            if (!ReplaceLines(config.OutboxPath(), lines, sent))
                engine::Log::Warning("analytics: could not update '" + config.OutboxPath() + "'; a batch may be sent twice");
            unsent = static_cast<int>(lines.size() - sent);
            failedAttempts = 0;
            // Full batches follow each other without a pause. With 45 events and a batch size of
            // 20, two uploads go out in turn and the last 5 wait for the timer.
            if (unsent >= config.uploadBatchSize)
                Flush();
            else if (unsent > 0)
                FlushSoon();
            return;
        }
        ++failedAttempts;
        engine::Log::Warning("analytics: upload to " + engine::Http::Redact(config.collectorUrl) + " failed (" +
                             (r.error.empty() ? "status " + std::to_string(r.status) : r.error) + "), try " +
                             std::to_string(failedAttempts) + " of " + std::to_string(config.uploadMaxAttempts));
        if (failedAttempts >= config.uploadMaxAttempts) {
            gaveUp = true;
            engine::Log::Warning("analytics: " + std::to_string(unsent) + " events stay in '" + config.OutboxPath() +
                                 "' for the next start");
            return;
        }
        retryScheduled = true;
        // By default the first failure waits 5 seconds and the second 10; the third reaches the
        // limit of 3 above and gives up.
        RetryLater(weak_from_this(), config.uploadRetrySeconds * std::pow(2.0, failedAttempts - 1));
    }

    static engine::Task RetryLater(std::weak_ptr<Core> weak, double seconds) {
        co_await engine::Delay(DelayOf(seconds));
        if (auto core = weak.lock()) {
            // Flush refuses to run while this is set, so it is cleared first.
            core->retryScheduled = false;
            core->Flush();
        }
    }
};

LocalAnalyticsService::LocalAnalyticsService(AnalyticsConfig config, engine::Http* http)
    : core_(std::make_shared<Core>()) {
    core_->config = std::move(config);
    core_->http = http ? http : &engine::Http::Default();
    // Cleans the outbox left by an earlier run and counts it. No upload starts here; that waits
    // for a successful dependency check, an event or a call to Flush.
    core_->unsent = static_cast<int>(ReadOutbox(core_->config.OutboxPath()).size());
}

LocalAnalyticsService::~LocalAnalyticsService() {
    // A std::thread destroyed while still joinable ends the program, so the destructor waits for a
    // running check.
    if (check_.joinable()) check_.join();
    if (core_->inFlight) core_->http->Cancel(core_->inFlight);
}

void LocalAnalyticsService::CheckAndFixDependenciesAsync(DependencyCallback done) {
    // Assigning to a joinable thread would also end the program. A second call therefore blocks
    // until the earlier check has finished.
    if (check_.joinable()) check_.join();
    std::weak_ptr<Core> weak = core_;
    // The worker gets a copy of the settings and touches no other state of Core. The lambda is
    // mutable so that done can be moved on to the main thread.
    check_ = std::thread([weak, config = core_->config, done = std::move(done)]() mutable {
        DependencyStatus status = DependencyStatus::UnavailableOther;
        // An exception leaving a thread would end the program; here the status simply stays
        // UnavailableOther.
        try {
            status = Check(config);
        } catch (...) {
        }
        engine::MainThread::Post([weak, status, done = std::move(done)] {
            auto core = weak.lock();
            // If the service was destroyed meanwhile, done is not called at all.
            if (!core) return;
            // Whatever an earlier run could not upload goes out first.
            if (status == DependencyStatus::Available && core->unsent > 0) core->Flush();
            if (done) done(status);
        });
    });
}

void LocalAnalyticsService::LogEvent(std::string_view name) { core_->Write(name, {}); }

void LocalAnalyticsService::LogEvent(std::string_view name, std::string_view parameterName,
                                     std::string_view parameterValue) {
    // The span below points at this local, which lives until Write has returned.
    Parameter p(std::string(parameterName), parameterValue);
    core_->Write(name, std::span<const Parameter>(&p, 1));
}

void LocalAnalyticsService::LogEvent(std::string_view name, std::span<const Parameter> parameters) {
    core_->Write(name, parameters);
}

// Gives an upload that had given up a fresh set of tries. While a request is under way or a retry
// is pending, only the counters are reset and no second upload starts.
void LocalAnalyticsService::Flush() {
    core_->gaveUp = false;
    core_->failedAttempts = 0;
    core_->Flush();
}
int LocalAnalyticsService::unsentCount() const { return core_->unsent; }
bool LocalAnalyticsService::uploading() const { return core_->inFlight != 0; }
const AnalyticsConfig& LocalAnalyticsService::config() const { return core_->config; }

}  // namespace services
