// Waiting in tests for work that finishes on other threads (HTTP, file checks): frames are run
// with a short real sleep between them until the condition holds.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/TestWorld.h"

namespace testing_support {

// Runs frames until `done` holds; false when `limit` of real time passes first.
inline bool PumpUntil(TestWorld& world, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs frames for a stretch of real time (to show that something does NOT arrive).
inline void PumpFor(TestWorld& world, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testing_support
