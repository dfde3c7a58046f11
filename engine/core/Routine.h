// Routines: C++20 coroutines started on a component and stepped once per frame.
//
//   Routine Blink() { while (true) { co_await WaitForSeconds{0.5f}; ... } }
//   StartCoroutine(Blink());
//
// Awaitable inside a Routine: NextFrame, WaitForSeconds (game time), WaitForSecondsRealtime,
// WaitUntil, WaitForEndOfFrame, an AsyncOperation, or another Routine (runs to its end first).
// Tasks are fire-and-forget coroutines that resume on the main thread after a real-time delay.
#pragma once
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

class AsyncOperation;
class Component;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds { float seconds; };          // game time
struct WaitForSecondsRealtime { float seconds; };  // real time
// Conditions are written in place, `co_await WaitUntil{[this] { return ready_; }}`. Their
// captures must be trivially destructible (this, references, numbers): the compiler this game
// is built with destroys a temporary closure in an awaited expression twice, which would free a
// captured std::shared_ptr or string early. Keep owning state in members or locals and capture
// a reference to it.
struct WaitUntil {
    std::function<bool()> condition;
    template <typename F>
    WaitUntil(F&& f) : condition(std::forward<F>(f)) {
        static_assert(std::is_trivially_destructible_v<std::decay_t<F>>,
                      "WaitUntil: capture only this, references or numbers (see Routine.h)");
    }
};
struct WaitWhile {
    std::function<bool()> condition;
    template <typename F>
    WaitWhile(F&& f) : condition(std::forward<F>(f)) {
        static_assert(std::is_trivially_destructible_v<std::decay_t<F>>,
                      "WaitWhile: capture only this, references or numbers (see Routine.h)");
    }
};

enum class WaitKind : std::uint8_t { None, NextFrame, GameTime, RealTime, Until, While, EndOfFrame, Operation, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::function<bool()> condition;
        std::shared_ptr<AsyncOperation> operation;
        std::uint64_t child = 0;      // id of a child routine being awaited
        bool finished = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { finished = true; return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(std::nullptr_t) { return await_transform(NextFrame{}); }
        std::suspend_always await_transform(WaitForEndOfFrame);
        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitWhile w);
        std::suspend_always await_transform(std::shared_ptr<AsyncOperation> op);
        std::suspend_always await_transform(Routine child);
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { if (handle_) handle_.destroy(); }

    // Hands the coroutine frame to the scheduler.
    std::coroutine_handle<promise_type> Release() { auto h = handle_; handle_ = {}; return h; }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    std::coroutine_handle<promise_type> handle_;
};

// Handle of a running routine, as returned by StartCoroutine. Stopping a finished one is harmless.
struct Coroutine {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Coroutine&) const = default;
};

// --- Tasks ---
struct Delay {
    std::chrono::milliseconds duration;
    explicit Delay(std::chrono::milliseconds d) : duration(d) {}
};

class Task {
public:
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        struct DelayAwaiter {
            double seconds;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) const;
            void await_resume() const noexcept {}
        };
        DelayAwaiter await_transform(Delay d) { return {static_cast<double>(d.duration.count()) / 1000.0}; }
    };
};

// The scheduler behind routines and tasks; driven by the frame loop.
class Scheduler {
public:
    static Coroutine Start(Component* owner, Routine routine);
    static void Stop(Coroutine c);
    static void StopAllOf(const Component* owner);
    static bool IsRunning(Coroutine c);
    static void StepRoutines();       // resumes routines whose wait is over (not end-of-frame ones)
    static void StepEndOfFrame();     // resumes routines waiting for the end of the frame
    static void StepTasks();          // resumes tasks whose real-time delay has passed
    static int RunningCount();
    static int PendingTaskCount();
    static void Shutdown();           // destroys every routine and task frame
    static void ScheduleTask(std::coroutine_handle<> h, double seconds);
};

}  // namespace engine
