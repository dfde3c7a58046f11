#include "engine/core/Time.h"

#include <chrono>

namespace engine {

double RealClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Time::Reset() {
    if (!s_clock) s_clock = std::make_shared<RealClock>();
    s_startReal = s_lastReal = s_clock->Now();
    s_time = 0;
    s_realtime = 0;
    s_deltaTime = 0;
    s_unscaledDelta = 0;
    s_frameCount = 0;
    s_timeScale = 1;
}

void Time::SetClock(std::shared_ptr<Clock> clock) {
    s_clock = std::move(clock);
    Reset();
}

void Time::BeginFrame(float maxDelta) {
    if (!s_clock) Reset();
    double now = s_clock->Now();
    double dt = now - s_lastReal;
    s_lastReal = now;
    s_realtime = now - s_startReal;
    if (dt < 0) dt = 0;
    if (dt > maxDelta) dt = maxDelta;
    s_unscaledDelta = static_cast<float>(dt);
    s_deltaTime = static_cast<float>(dt * s_timeScale);
    s_time += dt * s_timeScale;
    ++s_frameCount;
}

}  // namespace engine
