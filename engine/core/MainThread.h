// The main-thread queue: workers hand results to the game with Post; the frame drains it once.
// The queue belongs to the current engine context; work posted while no context exists, or
// after the one it was meant for is gone, is dropped.
#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> fn);  // from any thread; runs at the next drain
    static int Drain();                          // main thread only; returns how many ran
    static bool IsMainThread();                  // true on the thread that first drained or marked
    static void MarkCurrentAsMain();
    static void Clear();                         // drops queued work (engine shutdown, tests)
    static std::mutex& Lock();                   // guards every context's queue
};

struct MainThreadQueue {
    std::vector<std::function<void()>> queue;
};

}  // namespace engine
