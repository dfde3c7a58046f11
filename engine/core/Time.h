// Game time, real time and frame count. The clock is injected: real in the desktop app,
// manual in tests and in the headless automation mode.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Context.h"

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;  // seconds, monotonic
};

// Steady clock of the machine.
class RealClock final : public Clock {
public:
    double Now() override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }
private:
    double now_ = 0;
};

// One context's clock and frame counters.
struct TimeState {
    double time = 0;
    double realtime = 0;
    double startReal = 0;
    double lastReal = 0;
    float deltaTime = 0;
    float unscaledDelta = 0;
    float timeScale = 1;
    int frameCount = 0;
    std::shared_ptr<Clock> clock;
};

class Time {
public:
    // --- Reading (game code) ---
    static float time() { return static_cast<float>(S().time); }          // seconds of game time since start
    static double timeAsDouble() { return S().time; }
    static float deltaTime() { return S().deltaTime; }                     // seconds of game time this frame
    static float unscaledDeltaTime() { return S().unscaledDelta; }
    static float realtimeSinceStartup() { return static_cast<float>(S().realtime); }
    static double realtimeSinceStartupAsDouble() { return S().realtime; }
    static int frameCount() { return S().frameCount; }
    static float timeScale() { return S().timeScale; }
    static void SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }

    // --- Driving (the frame loop) ---
    static void Reset();                                     // back to zero, clock kept
    static void SetClock(std::shared_ptr<Clock> clock);      // the source of real time
    static Clock* clock() { return S().clock.get(); }
    // Starts a frame: reads the clock, advances game time by the elapsed real time (clamped to
    // maxDelta, scaled by timeScale) and counts the frame.
    static void BeginFrame(float maxDelta = 0.1f);
    // A frame of a paused application: neither game time nor real time moves, so every wait
    // (real-time ones too) holds until the application resumes.
    static void BeginPausedFrame();

private:
    static TimeState& S() { return Context::CurrentTime(); }
};

}  // namespace engine
