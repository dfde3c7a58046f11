#include "engine/core/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::vector<std::function<void()>> g_running;
std::thread::id g_main = std::this_thread::get_id();
}  // namespace

void MainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    g_queue.push_back(std::move(fn));
}

int MainThread::Drain() {
    {
        std::lock_guard lock(g_mutex);
        if (g_queue.empty()) return 0;
        g_running.swap(g_queue);
    }
    int n = 0;
    for (auto& fn : g_running) {
        fn();
        ++n;
    }
    g_running.clear();
    return n;
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_main; }
void MainThread::MarkCurrentAsMain() { g_main = std::this_thread::get_id(); }
void MainThread::Clear() {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
}

}  // namespace engine
