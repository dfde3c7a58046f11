// The analytics service as the game sees it: a dependency check and events with typed
// parameters. A phone SDK binding can implement this interface; LocalAnalyticsService is the
// desktop one. Every completion is delivered through engine::MainThread, never on a worker.
#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace services {

// --- Parameters ---
// One event parameter: a name and a text, 64-bit integer or 64-bit floating-point value.
struct Parameter {
    using Value = std::variant<std::string, std::int64_t, double>;
    std::string name;
    Value value;

    Parameter() = default;
    Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v ? v : "")) {}
    Parameter(std::string n, std::string_view v) : name(std::move(n)), value(std::string(v)) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Parameter(std::string n, I v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
    Parameter(std::string n, double v) : name(std::move(n)), value(v) {}

    bool isText() const { return std::holds_alternative<std::string>(value); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(value); }
    bool isDouble() const { return std::holds_alternative<double>(value); }
    bool operator==(const Parameter&) const = default;
};

// --- Dependency check ---
enum class DependencyStatus {
    Available,
    UnavailableDisabled,         // switched off in the service configuration
    UnavailableLogNotWritable,   // the event log in the user folder cannot be created or appended to
    UnavailableOther,            // the check itself failed
};
// The status's name as it appears in log lines ("Available", "UnavailableDisabled", ...).
std::string_view DependencyStatusName(DependencyStatus status);

// --- Limits every event is checked against before it is sent ---
struct EventLimits {
    static constexpr std::size_t kMaxNameLength = 40;        // event and parameter names
    static constexpr std::size_t kMaxTextValueLength = 100;  // characters (UTF-8 code points)
    static constexpr std::size_t kMaxParameters = 25;
};
// Why an event breaks the limits, or empty when it is valid. Names are letters, digits and
// underscores, 1..40 long, not starting with a digit; text values are at most 100 characters of
// valid UTF-8; floating-point values are finite; at most 25 parameters.
std::string ValidateEvent(std::string_view name, std::span<const Parameter> parameters);

class IAnalyticsService {
public:
    using DependencyCallback = std::function<void(DependencyStatus)>;
    virtual ~IAnalyticsService() = default;

    // Checks (and, where it can, fixes) what the service needs; `done` runs on the main thread.
    virtual void CheckAndFixDependenciesAsync(DependencyCallback done) = 0;

    // Events. An event that breaks the limits is dropped with a warning, never sent in part.
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, std::string_view parameterName, std::string_view parameterValue) = 0;
    virtual void LogEvent(std::string_view name, std::span<const Parameter> parameters) = 0;
};

}  // namespace services
