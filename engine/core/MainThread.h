// The main-thread queue: workers hand results to the game with Post; the frame drains it once.
#pragma once
#include <functional>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> fn);  // from any thread; runs at the next drain
    static int Drain();                          // main thread only; returns how many ran
    static bool IsMainThread();                  // true on the thread that first drained or marked
    static void MarkCurrentAsMain();
    static void Clear();                         // drops queued work (engine shutdown, tests)
};

}  // namespace engine
