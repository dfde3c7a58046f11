/*
 * Turns clock readings into the current context's frame times; the clock is created on first use
 * if none was set.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace engine {

double RealClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Time::Reset() {
    if (!S().clock) S().clock = std::make_shared<RealClock>();
    S().startReal = S().lastReal = S().clock->Now();
    S().time = 0;
    S().realtime = 0;
    S().deltaTime = 0;
    S().unscaledDelta = 0;
    S().frameCount = 0;
    S().timeScale = 1;
}

void Time::SetClock(std::shared_ptr<Clock> clock) {
    S().clock = std::move(clock);
    Reset();
}

void Time::BeginFrame(float maxDelta) {
    if (!S().clock) Reset();
    double now = S().clock->Now();
    double dt = now - S().lastReal;
    S().lastReal = now;
    S().realtime = now - S().startReal;
    if (dt < 0) dt = 0;
    // After a 2 s stall with maxDelta 0.1, game time moves 0.1 s while realtime moves the full 2
    // s.
    if (dt > maxDelta) dt = maxDelta;
    S().unscaledDelta = static_cast<float>(dt);
    S().deltaTime = static_cast<float>(dt * S().timeScale);
    S().time += dt * S().timeScale;
    ++S().frameCount;
}

void Time::BeginPausedFrame() {
    if (!S().clock) Reset();
    double now = S().clock->Now();
    double dt = now - S().lastReal;
    S().lastReal = now;
    // Moves the start along with the clock: at realtime 10, a 5 s pause shifts startReal by 5, so
    // the next frame continues from 10.
    if (dt > 0) S().startReal += dt;
    S().unscaledDelta = 0;
    S().deltaTime = 0;
    ++S().frameCount;
}

}  // namespace engine
