#include "engine/core/Context.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {
namespace {
std::atomic<int> g_nextSlot{0};
std::unique_ptr<Context> g_default;   // made by the first use when no one made a context
}  // namespace

int Context::NextSlotIndex() {
    int i = g_nextSlot.fetch_add(1);
    if (i >= kMaxSlots) {
        std::fprintf(stderr, "engine: more than %d kinds of context state; raise Context::kMaxSlots\n", kMaxSlots);
        std::abort();
    }
    return i;
}

Context::Context() : previous_(s_current.load()) {
    Build();
    MakeCurrent(this);
    s_generation.fetch_add(1);
}

void Context::MakeCurrent(Context* c) {
    s_current.store(c, std::memory_order_release);
    s_time = c ? c->time_.get() : nullptr;
    s_generation.fetch_add(1);   // remembered state belongs to the context that was current
}

Context::~Context() {
    TearDown();
    if (s_current.load() == this) MakeCurrent(previous_ == this ? nullptr : previous_);
    s_generation.fetch_add(1);
}

Context& Context::Current() {
    if (Context* c = s_current.load(std::memory_order_acquire)) return *c;
    if (!g_default) g_default = std::make_unique<Context>();
    return *g_default;
}

void Context::Recreate() {
    TearDown();
    Build();
    s_generation.fetch_add(1);
}

void Context::Build() {
    time_ = std::make_unique<TimeState>();
    if (s_current.load() == this) s_time = time_.get();
    world_.reset(new World());
    {
        std::lock_guard lock(MainThread::Lock());
        queue_ = std::make_unique<MainThreadQueue>();
    }
    {
        std::lock_guard lock(Log::Lock());
        log_ = std::make_unique<LogState>();
    }
    MainThread::MarkCurrentAsMain();
}

Context::SlotBase* Context::Adopt(int index, std::unique_ptr<SlotBase> slot) {
    std::lock_guard lock(madeMutex_);
    if (SlotBase* s = byIndex_[index].load(std::memory_order_acquire)) return s;
    SlotBase* raw = slot.get();
    made_.push_back(std::move(slot));
    byIndex_[index].store(raw, std::memory_order_release);
    return raw;
}

void Context::TearDown() {
    if (tearingDown_ || !world_) return;
    tearingDown_ = true;
    s_generation.fetch_add(1);   // forget remembered state from here on
    // Tearing down runs game code (OnDestroy, routine frames) that may still use the engine, so
    // this context stays current until its own state is gone.
    Context* before = s_current.load();
    MakeCurrent(this);
    Scheduler::Shutdown();
    world_->Reset();
    Scheduler::Shutdown();
    world_.reset();
    // Slots go last made first: a later one may lean on an earlier one while it closes.
    for (;;) {
        std::unique_ptr<SlotBase> slot;
        {
            std::lock_guard lock(madeMutex_);
            if (made_.empty()) break;
            slot = std::move(made_.back());
            made_.pop_back();
            for (auto& b : byIndex_)
                if (b.load() == slot.get()) b.store(nullptr);
        }
        slot.reset();
        s_generation.fetch_add(1);
    }
    {
        std::lock_guard lock(MainThread::Lock());
        queue_.reset();
    }
    {
        std::lock_guard lock(Log::Lock());
        log_.reset();
    }
    time_.reset();
    MakeCurrent(before == this ? this : before);
    tearingDown_ = false;
}

}  // namespace engine
