/*
 * Runs coroutines in steps: awaiting something stores a wait kind and its data in the promise, and
 * Step() resumes the slots whose wait is over. Start() takes over a coroutine frame, gives it a
 * slot and runs it at once to its first wait. Stopping a routine in the middle of a resume only
 * marks it, and its frame is destroyed once control returns. Step() erases dead slots after its
 * loop, not within it. Tasks are kept apart, as bare handles with a due time.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

using Handle = std::coroutine_handle<Routine::promise_type>;

// The record of one routine, which owns the coroutine frame behind handle. The plain owner address
// serves for matching in StopAllOf(), while ownerRef tells whether the component still exists.
struct RoutineSlot {
    std::uint64_t id = 0;
    Handle handle;
    const Component* owner = nullptr;
    Ref<Component> ownerRef;
    bool running = false;   // being resumed right now
    bool stopped = false;
};

struct SchedulerState {
    std::vector<RoutineSlot> slots;
    // Incremented before use, so ids start at 1 and 0 can stand for no routine.
    std::uint64_t nextId = 0;
    bool dirty = false;
    struct TaskEntry {
        double due;
        std::coroutine_handle<> handle;
    };
    std::vector<TaskEntry> tasks;
    std::vector<TaskEntry> dueTasks;
};

SchedulerState& S() { return Context::CurrentMain<SchedulerState>(); }

RoutineSlot* FindSlot(std::uint64_t id) {
    for (auto& s : S().slots)
        if (s.id == id) return &s;
    return nullptr;
}

// A missing slot counts as done, since a finished child may already have been swept. A stopped
// child also lets its parent go on.
bool ChildDone(std::uint64_t id) {
    RoutineSlot* s = FindSlot(id);
    return !s || s->stopped || s->handle.promise().finished;
}

// Destroys the frame but leaves the slot for the sweep in Step(), because erasing here would shift
// slots under a running loop.
void Release(RoutineSlot& slot) {
    if (slot.handle) slot.handle.destroy();
    slot.handle = {};
    slot.stopped = true;
    S().dirty = true;
}

// Resumes one routine; returns false when it has finished or was stopped.
void ResumeSlot(SchedulerState& st, std::size_t index) {
    st.slots[index].running = true;
    Handle h = st.slots[index].handle;
    std::uint64_t id = st.slots[index].id;
    // Cleared before resuming, as the routine's next co_await sets the new wait during resume().
    h.promise().wait = WaitKind::None;
    h.resume();
    // The vector may have grown during resume: look the slot up again.
    RoutineSlot* slot = (index < st.slots.size() && st.slots[index].id == id) ? &st.slots[index] : FindSlot(id);
    if (!slot) return;
    slot->running = false;
    // final_suspend() suspends, so a finished frame still exists and its promise can be read until
    // Release() destroys it.
    if (slot->stopped || h.promise().finished) Release(*slot);
}

// End-of-frame waits are answered only in the end-of-frame pass, and the other kinds only in the
// normal one.
bool Ready(RoutineSlot& s, bool endOfFrame) {
    auto& p = s.handle.promise();
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame: return !endOfFrame;
        case WaitKind::EndOfFrame: return endOfFrame;
        // The tolerance absorbs rounding in summed frame times: a wait until 2.5 also ends at
        // 2.49999995.
        case WaitKind::GameTime: return !endOfFrame && Time::timeAsDouble() >= p.until - 1e-7;
        case WaitKind::RealTime: return !endOfFrame && Time::realtimeSinceStartupAsDouble() >= p.until - 1e-7;
        case WaitKind::Until: return !endOfFrame && p.condition && p.condition();
        case WaitKind::While: return !endOfFrame && !(p.condition && p.condition());
        case WaitKind::Operation: return !endOfFrame && (!p.operation || p.operation->isDone());
        case WaitKind::Child: return !endOfFrame && ChildDone(p.child);
    }
    return false;
}

void Step(bool endOfFrame) {
    auto& st = S();
    // The count is taken up front, so routines started during this pass are not stepped until the
    // next; Start() has already run them to their first wait.
    const std::size_t n = st.slots.size();
    for (std::size_t i = 0; i < n && i < st.slots.size(); ++i) {
        RoutineSlot& s = st.slots[i];
        if (s.stopped || s.running || !s.handle) continue;
        if (!s.ownerRef.get()) {  // owner destroyed without telling us
            Release(s);
            continue;
        }
        if (!Ready(s, endOfFrame)) continue;
        // Passed by index, since a routine that starts another can make the vector reallocate and
        // leave s dangling.
        ResumeSlot(st, i);
    }
    if (st.dirty) {
        // A stopped slot that is still running stays, so that ResumeSlot() can find and release it
        // afterwards.
        std::erase_if(st.slots, [](const RoutineSlot& s) { return s.stopped && !s.running; });
        st.dirty = false;
    }
}

}  // namespace

// --- promise ---

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown to learn its type. Once caught here it does not leave resume(), and the routine
        // goes on to its final suspension as finished.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A routine ended with an unknown exception");
    }
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = WaitKind::NextFrame;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::GameTime;
    // The deadline is fixed when the wait begins: 0.5 seconds awaited at 12.0 is due at 12.5.
    until = Time::timeAsDouble() + static_cast<double>(w.seconds);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = WaitKind::RealTime;
    until = Time::realtimeSinceStartupAsDouble() + static_cast<double>(w.seconds);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    condition = std::move(w.condition);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
    wait = WaitKind::While;
    condition = std::move(w.condition);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
    wait = WaitKind::Operation;
    operation = std::move(op);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(Routine sub) {
    // The child runs as its own routine of the same owner; this one waits for its end.
    const Component* owner = nullptr;
    auto& st = S();
    // The promise does not know its owner, so the slot is found by comparing frame handles.
    Handle self = Handle::from_promise(*this);
    for (auto& s : st.slots)
        if (s.handle == self) owner = s.owner;
    // This runs the child to its first wait and may grow the slot vector, so no slot reference is
    // kept across it. Even if the child ends at once, the parent suspends until Step() next
    // reaches it.
    Coroutine c = Scheduler::Start(const_cast<Component*>(owner), std::move(sub));
    wait = WaitKind::Child;
    this->child = c.id;
    return {};
}

// A task does not suspend at its end, so its frame frees itself after this returns.
void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A task ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A task ended with an unknown exception");
    }
}

void Task::promise_type::DelayAwaiter::await_suspend(std::coroutine_handle<> h) const {
    Scheduler::ScheduleTask(h, seconds);
}

// --- Scheduler ---

Coroutine Scheduler::Start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    auto& st = S();
    RoutineSlot slot;
    slot.id = ++st.nextId;
    // From here the slot owns the frame, and the emptied Routine no longer destroys it.
    slot.handle = routine.Release();
    slot.owner = owner;
    slot.ownerRef = owner;
    st.slots.push_back(std::move(slot));
    // Read before the routine runs, as it may start others and move nextId on.
    std::uint64_t id = st.nextId;
    // Runs at once to its first wait; a routine that finished at once is tidied by the next step.
    ResumeSlot(st, st.slots.size() - 1);
    return Coroutine{id};
}

void Scheduler::Stop(Coroutine c) {
    if (!c) return;
    RoutineSlot* s = FindSlot(c.id);
    if (!s || s->stopped) return;
    // The routine is stopping itself or is stopped by code it called. Its frame is still executing
    // and cannot be destroyed yet, so ResumeSlot() does that when resume() returns.
    if (s->running) {
        s->stopped = true;
        S().dirty = true;
    } else {
        Release(*s);
    }
}

void Scheduler::StopAllOf(const Component* owner) {
    for (auto& s : S().slots) {
        if (s.owner != owner || s.stopped) continue;
        if (s.running) {
            s.stopped = true;
            S().dirty = true;
        } else {
            Release(s);
        }
    }
}

// True for a routine that is merely waiting as well; an id already swept finds no slot and gives
// false.
bool Scheduler::IsRunning(Coroutine c) {
    RoutineSlot* s = FindSlot(c.id);
    return s && !s->stopped && s->handle && !s->handle.promise().finished;
}

void Scheduler::StepRoutines() {
    Step(false);
}

void Scheduler::StepEndOfFrame() {
    Step(true);
}

void Scheduler::ScheduleTask(std::coroutine_handle<> h, double seconds) {
    S().tasks.push_back({Time::realtimeSinceStartupAsDouble() + seconds, h});
}

void Scheduler::StepTasks() {
    auto& st = S();
    if (st.tasks.empty()) return;
    double now = Time::realtimeSinceStartupAsDouble();
    st.dueTasks.clear();
    for (std::size_t i = 0; i < st.tasks.size();) {
        if (st.tasks[i].due <= now + 1e-7) {
            st.dueTasks.push_back(st.tasks[i]);
            // The index stays put, because the next entry has moved into this place.
            st.tasks.erase(st.tasks.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Due tasks have left the list before any is resumed, so one that awaits another Delay just
    // queues itself again. The local copy keeps the loop valid if a nested StepTasks() refills
    // dueTasks.
    auto due = st.dueTasks;
    for (auto& t : due) t.handle.resume();
}

int Scheduler::RunningCount() {
    int n = 0;
    for (auto& s : S().slots) n += (!s.stopped && s.handle) ? 1 : 0;
    return n;
}

int Scheduler::PendingTaskCount() { return static_cast<int>(S().tasks.size()); }

void Scheduler::Shutdown() {
    auto& st = S();
    for (auto& s : st.slots)
        if (s.handle && !s.running) s.handle.destroy();
    st.slots.clear();
    // A Task object holds no handle, so these entries are the way to reach the suspended frames
    // and destroy them.
    for (auto& t : st.tasks) t.handle.destroy();
    st.tasks.clear();
}

}  // namespace engine
