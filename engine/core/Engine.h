// The engine context and the one documented order of a frame.
//
// Frame order:
//   1. time        Time::BeginFrame reads the clock
//   2. input       platform events, pointer and key dispatch (hook)
//   3. queue       MainThread::Drain, then tasks whose real-time delay has passed
//   4. scenes      finished loads are activated, unloads run
//   5. start       Start of components enabled since the last frame
//   6. update      Update
//   7. routines    routines whose wait is over
//   8. late        LateUpdate
//   9. tweens      tween step (hook)
//  10. animation   animators and skeletons (hook)
//  11. draw        rendering (hook)
//  12. end         routines waiting for the end of the frame
//  13. destroy     deferred destruction
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"

namespace engine {

enum class FrameStage { Input, Tweens, Animation, Draw, EndOfFrame };

class Engine {
public:
    // --- Frame ---
    static void Frame();                                  // runs one frame in the order above
    static int AddFrameHook(FrameStage stage, std::function<void()> fn);  // returns a token
    static void RemoveFrameHook(int token);

    // --- Set-up and shutdown ---
    // Fresh state for a run or a test: the current context is destroyed and made anew (objects,
    // scenes, routines, tasks, queue, caches, registries, hooks all go), then the clock is set.
    static void Reset(std::shared_ptr<Clock> clock);
    // End of a run: destroys every object and scene, stops routines and tasks and drops queued
    // work, but keeps the context's log, caches, audio and bridge, so services stopped after it
    // still write their last lines. Destroying the context does the rest.
    static void Shutdown();

    // --- Application notices (from the platform) ---
    // While paused a frame moves no time and runs no scene work, routines, tasks or tweens.
    static void NotifyPause(bool paused);
    static bool paused();
    static void NotifyFocus(bool focused);
    static void RequestQuit();
    static bool quitRequested();
    static void ClearQuit();
};

// Steps frames on a manual clock at a fixed rate (tests and the headless mode).
class HeadlessRunner {
public:
    explicit HeadlessRunner(int fps = 60);
    void Frame();                         // advances the clock by 1/fps, then runs a frame
    void Frames(int n);
    void Seconds(double s);               // frames until s seconds have passed
    bool RunUntil(const std::function<bool()>& done, double maxSeconds);  // false on timeout
    int fps() const { return fps_; }
    ManualClock& clock() { return *clock_; }
private:
    int fps_;
    long long frames_ = 0;
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace engine
