// The engine context: every piece of engine state lives in one of these, so creating one gives a
// fresh engine and destroying it leaves nothing behind.
//
//   engine::Context context;          // becomes the current context
//   ... run frames, load scenes ...
//   // leaving the scope destroys objects, scenes, routines, caches, hooks and registries
//
// The static entry points (World, Time, SceneManager, TextureCache, Tweens, ...) forward to
// Context::Current(). When nothing has created a context yet, the first use makes a default
// one for the process, so tools and benchmarks work without ceremony.
//
// Folders above core keep their state in typed slots (`Get<T>()`), made on first use and
// destroyed with the context in the reverse order of their making, after the world is gone.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class World;
struct MainThreadQueue;
struct LogState;
struct TimeState;

class Context {
public:
    // --- Lifetime ---
    Context();                        // makes itself current
    ~Context();                       // tears everything down; the previous context becomes current
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void Recreate();                  // destroys all state and starts afresh (same object stays current)

    // --- The current context ---
    static Context& Current();        // creates the process's default context on first use
    static Context* CurrentOrNull() { return s_current.load(std::memory_order_acquire); }
    static std::uint64_t generation() { return s_generation.load(std::memory_order_acquire); }  // bumps on every create/recreate/destroy

    // --- State ---
    World& world() { return *world_; }
    // Null while the context is being torn down or remade; read under the named lock.
    MainThreadQueue* mainThreadQueue() { return queue_.get(); }   // MainThread::Lock()
    LogState* log() { return log_.get(); }                        // Log::Lock()
    // Time is read in every Update, so the current context's clock is one load away.
    static TimeState& CurrentTime() {
        if (TimeState* t = s_time) [[likely]] return *t;
        return *Current().time_;
    }
    template <typename T> T& Get();   // a folder's state, made on first use (any thread)
    // The current context's T for main-thread-only state on hot paths (tweens, routines):
    // remembered until a context is made, remade or destroyed.
    template <typename T> static T& CurrentMain();

private:
    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <typename T> struct Slot final : SlotBase {
        T value;
    };
    static constexpr int kMaxSlots = 128;
    static int NextSlotIndex();
    template <typename T> static int SlotIndex() {
        static const int index = NextSlotIndex();
        return index;
    }
    void Build();
    void TearDown();
    SlotBase* Adopt(int index, std::unique_ptr<SlotBase> slot);  // keeps the first one made

    std::unique_ptr<World> world_;
    std::unique_ptr<MainThreadQueue> queue_;
    std::unique_ptr<LogState> log_;
    std::unique_ptr<TimeState> time_;
    void MakeCurrent(Context* c);
    // Load workers read slots while the main thread may make new ones: a fixed table of atomics.
    std::atomic<SlotBase*> byIndex_[kMaxSlots] = {};
    std::vector<std::unique_ptr<SlotBase>> made_;   // in the order made; destroyed last first
    std::mutex madeMutex_;
    Context* previous_ = nullptr;
    bool tearingDown_ = false;

    static inline std::atomic<Context*> s_current{nullptr};
    static inline std::atomic<std::uint64_t> s_generation{0};
    static inline TimeState* s_time = nullptr;   // the current context's, main thread only
};

template <typename T> T& Context::Get() {
    const int i = SlotIndex<T>();
    if (SlotBase* s = byIndex_[i].load(std::memory_order_acquire)) return static_cast<Slot<T>*>(s)->value;
    return static_cast<Slot<T>*>(Adopt(i, std::make_unique<Slot<T>>()))->value;
}

template <typename T> T& Context::CurrentMain() {
    struct Cache {
        std::uint64_t generation = ~std::uint64_t{0};
        T* state = nullptr;
    };
    static Cache cache;   // main thread only
    if (cache.generation == s_generation.load(std::memory_order_relaxed)) [[likely]] return *cache.state;
    T* state = &Current().Get<T>();
    cache.generation = s_generation.load(std::memory_order_relaxed);
    cache.state = state;
    return *state;
}

}  // namespace engine
