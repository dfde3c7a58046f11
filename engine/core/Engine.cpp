/*
 * Drives a frame by calling the world, scheduler, main-thread queue and registered hooks in a
 * fixed sequence, with a shorter one while paused. Hooks, the pause flag and the quit flag sit
 * together in one per-context state, so they vanish when the context is recreated. The headless
 * runner resets the engine onto a manual clock, then sets that clock before each frame it runs.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/MainThread.h"
#include "engine/core/ReleaseQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace engine {
namespace {
struct Hook {
    int token;
    FrameStage stage;
    std::function<void()> fn;
};
struct FrameState {
    std::vector<Hook> hooks;
    int nextHook = 1;
    bool quit = false;
    bool paused = false;
};
FrameState& F() { return Context::Current().Get<FrameState>(); }
std::vector<Hook>& Hooks() { return F().hooks; }

void RunHooks(FrameStage stage) {
    auto& hooks = Hooks();
    for (std::size_t i = 0; i < hooks.size(); ++i)
        if (hooks[i].stage == stage) hooks[i].fn();
}
}  // namespace

int Engine::AddFrameHook(FrameStage stage, std::function<void()> fn) {
    int t = F().nextHook++;
    Hooks().push_back({t, stage, std::move(fn)});
    return t;
}

void Engine::RemoveFrameHook(int token) {
    std::erase_if(Hooks(), [token](const Hook& h) { return h.token == token; });
}

namespace {
// What scene changes let go of goes back about a millisecond a frame.
constexpr double kReleaseMsPerFrame = 1.0;
}  // namespace

void Engine::Frame() {
    World& w = World::Get();
    if (F().paused) {
        // Only what notices the return (input), what the main thread was handed, the drawing
        // hooks (a platform draws nothing while paused) and the end of frame (audio holds).
        Time::BeginPausedFrame();
        RunHooks(FrameStage::Input);
        MainThread::Drain();
        RunHooks(FrameStage::Draw);
        RunHooks(FrameStage::EndOfFrame);
        // Input hooks and drained work can still destroy objects during a pause, so deferred
        // destruction runs here too.
        w.FlushDestroyed();
        ReleaseQueue::Step(kReleaseMsPerFrame);
        return;
    }
    Time::BeginFrame();
    RunHooks(FrameStage::Input);
    MainThread::Drain();
    Scheduler::StepTasks();
    w.ProcessSceneOperations();
    w.RunStarts();
    w.RunUpdates();
    Scheduler::StepRoutines();
    w.RunLateUpdates();
    RunHooks(FrameStage::Tweens);
    RunHooks(FrameStage::Animation);
    RunHooks(FrameStage::Draw);
    Scheduler::StepEndOfFrame();
    RunHooks(FrameStage::EndOfFrame);
    w.FlushDestroyed();
    ReleaseQueue::Step(kReleaseMsPerFrame);
}

void Engine::Reset(std::shared_ptr<Clock> clock) {
    Context::Current().Recreate();
    Time::SetClock(std::move(clock));
}

void Engine::Shutdown() {
    ReleaseQueue::Flush();
    Scheduler::Shutdown();
    World::Get().Reset();
    // Resetting the world runs OnDestroy code, which can start new routines or tasks, so the
    // scheduler is emptied again.
    Scheduler::Shutdown();
    MainThread::Clear();
}

void Engine::RequestQuit() { F().quit = true; }
bool Engine::quitRequested() { return F().quit; }
void Engine::ClearQuit() { F().quit = false; }

void Engine::NotifyPause(bool paused) {
    // Set before the broadcast, so a handler that asks Engine::paused() gets the new value.
    F().paused = paused;
    World::Get().BroadcastPause(paused);
}
bool Engine::paused() { return F().paused; }
void Engine::NotifyFocus(bool focused) { World::Get().BroadcastFocus(focused); }

HeadlessRunner::HeadlessRunner(int fps) : fps_(fps > 0 ? fps : 60), clock_(std::make_shared<ManualClock>()) {
    // Recreates the current context, so hooks and objects made before the runner are gone; add
    // them afterwards.
    Engine::Reset(clock_);
    SceneManager::SetDeterministicLoads(true);
}

void HeadlessRunner::Frame() {
    // Whole frames over the rate, not a running sum, so long runs do not drift.
    ++frames_;
    clock_->Set(static_cast<double>(frames_) / fps_);
    Engine::Frame();
}

void HeadlessRunner::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void HeadlessRunner::Seconds(double s) {
    // Rounds up to whole frames: 0.26 s at 60 fps is 15.6, so 16 run. The small subtraction stops
    // a product just above a whole number from adding a frame.
    int n = static_cast<int>(std::ceil(s * fps_ - 1e-9));
    Frames(n);
}

// Tests before each frame and once after the last, so an already true condition runs none and one
// met by the final frame still counts.
bool HeadlessRunner::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    int maxFrames = static_cast<int>(std::ceil(maxSeconds * fps_));
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

}  // namespace engine
