// Dispatch cost, not a real frame: 10,000 objects, each with one updating component that does
// almost nothing and one running routine. Prints nanoseconds per Update dispatch and per routine
// resume, and heap allocations per frame in steady state (counted by a replaced operator new).
// Whole frames of real scenes are bench_scene's. Then tearing down 10k and 100k roots.
#include <atomic>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/Core.h"
#include "engine/core/World.h"

static std::atomic<long long> g_allocs{0};
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace engine;

namespace {
struct Spinner : Component {
    float angle = 0;
    int resumes = 0;
    bool WantsUpdate() const override { return true; }
    void Update() override { angle += Time::deltaTime() * 90.0f; }
    Routine Tick() {
        while (true) {
            ++resumes;
            co_await NextFrame{};
        }
    }
};
}  // namespace

int main() {
    constexpr int kObjects = 10000;
    constexpr int kFrames = 300;
    Log::SetEcho(false);
    HeadlessRunner runner(60);
    for (int i = 0; i < kObjects; ++i) {
        auto* s = GameObject::Create("o")->AddComponent<Spinner>();
        s->StartCoroutine(s->Tick());
    }
    runner.Frames(10);  // warm up: starts, list growth

    using clock = std::chrono::steady_clock;
    World& w = World::Get();
    double updateNs = 0, resumeNs = 0;
    long long allocsBefore = g_allocs.load();
    for (int f = 0; f < kFrames; ++f) {
        Time::BeginFrame();
        auto t0 = clock::now();
        w.RunUpdates();
        auto t1 = clock::now();
        Scheduler::StepRoutines();
        auto t2 = clock::now();
        updateNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        resumeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    long long allocs = g_allocs.load() - allocsBefore;
    // Whole frames through the documented order, for the allocation count only.
    long long before = g_allocs.load();
    runner.Frames(60);
    long long frameAllocs = g_allocs.load() - before;

    double perUpdate = updateNs / (double(kFrames) * kObjects);
    double perResume = resumeNs / (double(kFrames) * kObjects);
    double allocsPerFrame = double(allocs + frameAllocs) / (kFrames + 60);
    std::printf("objects=%d frames=%d\n", kObjects, kFrames);
    std::printf("update dispatch: %.2f ns per component\n", perUpdate);
    std::printf("routine resume:  %.2f ns per routine\n", perResume);
    std::printf("heap allocations per frame (steady state): %.2f\n", allocsPerFrame);
    std::printf("RESULT ns_per_update=%.2f ns_per_resume=%.2f allocs_per_frame=%.2f\n", perUpdate, perResume,
                allocsPerFrame);
    Engine::Shutdown();

    // Tearing down many roots: nanoseconds per object at 10k and 100k; linear keeps them alike.
    double perObject[2] = {0, 0};
    const int counts[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k) {
        HeadlessRunner fresh(60);
        for (int i = 0; i < counts[k]; ++i) GameObject::Create("o");
        fresh.Frames(1);
        auto t0 = clock::now();
        Engine::Shutdown();
        perObject[k] = std::chrono::duration<double, std::nano>(clock::now() - t0).count() / counts[k];
    }
    // Destroying every root one by one within one frame (what a game does clearing a crowd),
    // timed from the calls to the end of the frame that frees them.
    double perDestroy[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        HeadlessRunner fresh(60);
        std::vector<GameObject*> made;
        made.reserve(static_cast<std::size_t>(counts[k]));
        for (int i = 0; i < counts[k]; ++i) made.push_back(GameObject::Create("o"));
        fresh.Frames(1);
        auto t0 = clock::now();
        for (GameObject* g : made) Destroy(g);
        fresh.Frames(1);
        perDestroy[k] = std::chrono::duration<double, std::nano>(clock::now() - t0).count() / counts[k];
        Engine::Shutdown();
    }
    std::printf("teardown of all roots: %.1f ns per object at 10k, %.1f at 100k\n", perObject[0], perObject[1]);
    std::printf("each root destroyed in one frame: %.1f ns per object at 10k, %.1f at 100k\n", perDestroy[0], perDestroy[1]);
    std::printf("RESULT teardown_ns_per_object_100k=%.1f teardown_100k_over_10k=%.2f destroy_each_100k_over_10k=%.2f\n",
                perObject[1], perObject[1] / perObject[0], perDestroy[1] / perDestroy[0]);
    return 0;
}
