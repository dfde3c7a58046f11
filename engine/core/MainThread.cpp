#include "engine/core/MainThread.h"

#include <atomic>
#include <thread>

#include "engine/core/Context.h"

namespace engine {
namespace {
std::atomic<std::thread::id> g_main{std::this_thread::get_id()};
}  // namespace

std::mutex& MainThread::Lock() {
    static std::mutex m;
    return m;
}

void MainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(Lock());
    // Workers never make a context: with none current the work has nowhere to run.
    if (Context* c = Context::CurrentOrNull()) c->mainThreadQueue().queue.push_back(std::move(fn));
}

int MainThread::Drain() {
    MainThreadQueue& q = Context::Current().mainThreadQueue();
    {
        std::lock_guard lock(Lock());
        if (q.queue.empty()) return 0;
        q.running.swap(q.queue);
    }
    std::vector<std::function<void()>> running;
    running.swap(q.running);
    int n = 0;
    for (auto& fn : running) {
        fn();
        ++n;
    }
    return n;
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_main.load(); }
void MainThread::MarkCurrentAsMain() { g_main.store(std::this_thread::get_id()); }
void MainThread::Clear() {
    std::lock_guard lock(Lock());
    Context::Current().mainThreadQueue().queue.clear();
}

}  // namespace engine
