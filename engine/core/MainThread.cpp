#include "engine/core/MainThread.h"

#include <atomic>
#include <thread>

#include "engine/core/Context.h"

namespace engine {
namespace {
std::atomic<std::thread::id> g_main{std::this_thread::get_id()};
}  // namespace

// Never destroyed: a context torn down at exit still takes it.
std::mutex& MainThread::Lock() {
    static std::mutex& m = *new std::mutex;
    return m;
}

void MainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(Lock());
    // Workers never make a context: with none current the work has nowhere to run.
    if (Context* c = Context::CurrentOrNull())
        if (MainThreadQueue* q = c->mainThreadQueue()) q->queue.push_back(std::move(fn));
}

int MainThread::Drain() {
    Context& context = Context::Current();   // made outside the lock: making one takes it
    std::vector<std::function<void()>> running;
    {
        std::lock_guard lock(Lock());
        MainThreadQueue* q = context.mainThreadQueue();
        if (!q || q->queue.empty()) return 0;
        running.swap(q->queue);
    }
    int n = 0;
    for (auto& fn : running) {
        fn();
        ++n;
    }
    // Hand the emptied buffer back, so a steady trickle of posts allocates nothing.
    running.clear();
    std::lock_guard lock(Lock());
    if (Context* c = Context::CurrentOrNull())
        if (MainThreadQueue* q = c->mainThreadQueue(); q && q->queue.empty()) q->queue.swap(running);
    return n;
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_main.load(); }
void MainThread::MarkCurrentAsMain() { g_main.store(std::this_thread::get_id()); }
void MainThread::Clear() {
    Context& context = Context::Current();
    std::lock_guard lock(Lock());
    if (MainThreadQueue* q = context.mainThreadQueue()) q->queue.clear();
}

}  // namespace engine
