// Remote configuration as the game sees it: defaults from a table, one fetch-and-activate and
// text values by key. A phone SDK binding can implement this interface; LocalRemoteConfigService
// is the desktop one. Completions are delivered through engine::MainThread only.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace services {

// How an asynchronous operation of the service ended.
enum class TaskState { Completed, Faulted, Cancelled };
std::string_view TaskStateName(TaskState state);

struct FetchResult {
    TaskState state = TaskState::Faulted;
    std::string error;  // why it faulted; empty otherwise
    bool IsCompleted() const { return state == TaskState::Completed; }
    bool IsFaulted() const { return state == TaskState::Faulted; }
    bool IsCanceled() const { return state == TaskState::Cancelled; }
};

class IRemoteConfigService {
public:
    using FetchCallback = std::function<void(const FetchResult&)>;
    virtual ~IRemoteConfigService() = default;

    // Default values, used for keys the active values do not hold. `done` (optional) runs on
    // the main thread once they are in place; callers need not wait for it.
    virtual void SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                                  std::function<void()> done = {}) = 0;

    // Fetches the remote values from the configured source and makes them active at once.
    virtual void FetchAndActivateAsync(FetchCallback done) = 0;
    // Ends a fetch in flight; its callback then reports Cancelled. Harmless when none runs.
    virtual void CancelFetch() = 0;

    // The active value of `key` as text, else its default, else an empty text. Values that are
    // JSON objects, arrays, numbers or booleans read as their compact JSON text.
    virtual std::string GetString(std::string_view key) const = 0;
};

}  // namespace services
