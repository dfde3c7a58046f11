// Game time, real time and frame count. The clock is injected: real in the desktop app,
// manual in tests and in the headless automation mode.
#pragma once
#include <cstdint>
#include <memory>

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

class Time {
public:
    // --- Reading (game code) ---
    static float time() { return static_cast<float>(s_time); }          // seconds of game time since start
    static double timeAsDouble() { return s_time; }
    static float deltaTime() { return s_deltaTime; }                     // seconds of game time this frame
    static float unscaledDeltaTime() { return s_unscaledDelta; }
    static float realtimeSinceStartup() { return static_cast<float>(s_realtime); }
    static double realtimeSinceStartupAsDouble() { return s_realtime; }
    static int frameCount() { return s_frameCount; }
    static float timeScale() { return s_timeScale; }
    static void SetTimeScale(float s) { s_timeScale = s < 0 ? 0 : s; }

    // --- Driving (the frame loop) ---
    static void Reset();                                     // back to zero, clock kept
    static void SetClock(std::shared_ptr<Clock> clock);      // the source of real time
    static Clock* clock() { return s_clock.get(); }
    // Starts a frame: reads the clock, advances game time by the elapsed real time (clamped to
    // maxDelta, scaled by timeScale) and counts the frame.
    static void BeginFrame(float maxDelta = 0.1f);

private:
    static inline double s_time = 0;
    static inline double s_realtime = 0;
    static inline double s_startReal = 0;
    static inline double s_lastReal = 0;
    static inline float s_deltaTime = 0;
    static inline float s_unscaledDelta = 0;
    static inline float s_timeScale = 1;
    static inline int s_frameCount = 0;
    static inline std::shared_ptr<Clock> s_clock;
};

}  // namespace engine
