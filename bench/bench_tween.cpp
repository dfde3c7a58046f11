// Tween speed and memory. Float tweens (the fastest path): our pool against tweeny and against a
// hand-written loop over plain arrays, all easing with out-quad. Transform tweens (what the game
// really runs: position, rotation and scale of objects) against a hand-written loop moving the
// same transforms with the same easing, at 10k and 100k objects. tweeny frees per tween, and
// glibc hands freed memory back to the system between rounds, so its creation would pay page
// faults ours does not: it is measured both ways, and the RESULT uses the allocator with that
// trimming off. Each figure is the best of the rounds, with the median and the worst beside it.
#include <cstdint>  // tweeny's header uses the fixed-width types without including this
#include <tweeny/tweeny.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <vector>

#include "engine/core/Core.h"
#include "engine/tween/Tween.h"

// --- Allocation counting ---
static std::size_t g_allocs = 0;
void* operator new(std::size_t n) {
    ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_allocs;
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTweens = 64000;
constexpr int kSteps = 60;
constexpr int kRounds = 15;  // best of, to keep scheduler noise out
constexpr float kDt = 1.0f / 60;
constexpr float kDuration = 2.0f;  // longer than the 60 steps, so every tween runs throughout

double Ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

volatile float g_sink;
float Checksum(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x;
    return s;
}

// Every round's figure, so the spread shows as well as the best.
struct Spread {
    std::vector<double> v;
    void Add(double x) { v.push_back(x); }
    double best() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double worst() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double median() const {
        if (v.empty()) return 0;
        std::vector<double> s = v;
        std::nth_element(s.begin(), s.begin() + std::ptrdiff_t(s.size() / 2), s.end());
        return s[s.size() / 2];
    }
};

struct Cost {
    double createNs = 1e30;  // per tween, best round
    double updateNs = 1e30;  // per tween per step, best round
    Spread create, update;
    void Round(double c, double u) {
        createNs = std::min(createNs, c);
        updateNs = std::min(updateNs, u);
        create.Add(c);
        update.Add(u);
    }
};

void PrintSpread(const char* what, const Spread& s) {
    std::printf("  %-28s best %8.2f  median %8.2f  worst %8.2f\n", what, s.best(), s.median(), s.worst());
}

// --- Our library ---
struct Allocs {
    std::size_t count = 0;
    std::size_t tweens = 0;
};

// One round; returns the value of a tween halfway through the array after the steps.
float RoundOurs(std::vector<float>& values, Cost& best, Allocs* allocs) {
    using namespace engine;
    std::fill(values.begin(), values.end(), 0.0f);
    const std::size_t a0 = g_allocs;
    const auto t0 = Clock::now();
    for (int i = 0; i < kTweens; ++i) Tweens::Value(values[i], 1.0f, kDuration, {.ease = Ease::OutQuad});
    const auto t1 = Clock::now();
    for (int s = 0; s < kSteps; ++s) Tweens::Step(kDt, kDt);
    const auto t2 = Clock::now();
    const float probe = values[kTweens / 2];
    g_sink = Checksum(values);
    Tweens::Reset();
    if (allocs) {
        allocs->count += g_allocs - a0;
        allocs->tweens += kTweens;
    }
    best.Round(Ns(t1 - t0) / kTweens, Ns(t2 - t1) / (double(kTweens) * kSteps));
    return probe;
}

// Sequencing: allocations only, after a warm-up round.
void SequenceAllocs(std::vector<float>& values, Allocs& allocs) {
    using namespace engine;
    // Sequencing: the same tweens placed in sequences of eight, with a callback each.
    constexpr int kPerSequence = 8;
    int calls = 0;
    for (int round = 0; round < 3; ++round) {
        std::fill(values.begin(), values.end(), 0.0f);
        const std::size_t a0 = g_allocs;
        for (int i = 0; i < kTweens; i += kPerSequence) {
            Sequence q = Tweens::NewSequence();
            for (int k = 0; k < kPerSequence; ++k)
                q.At(0.01f * float(k), Tweens::Value(values[i + k], 1.0f, kDuration / 2));
            q.Call([&calls] { ++calls; });
        }
        for (int s = 0; s < kSteps * 2; ++s) Tweens::Step(kDt, kDt);
        Tweens::Reset();
        if (round == 0) continue;  // warm-up: the item pool grows here once
        allocs.count += g_allocs - a0;
        allocs.tweens += kTweens;
    }
    g_sink = float(calls);
}

// --- tweeny ---
void RoundTweeny(std::vector<float>& values, std::vector<tweeny::tween<float>>& tweens, Cost& best) {
    {
        std::fill(values.begin(), values.end(), 0.0f);
        tweens.clear();
        const auto t0 = Clock::now();
        for (int i = 0; i < kTweens; ++i)
            tweens.push_back(tweeny::from(0.0f).to(1.0f).during(int(kDuration * 1000)).via(tweeny::easing::quadraticOut));
        const auto t1 = Clock::now();
        const int ms = int(kDt * 1000);
        for (int s = 0; s < kSteps; ++s)
            for (int i = 0; i < kTweens; ++i) values[i] = tweens[i].step(ms);
        const auto t2 = Clock::now();
        g_sink = Checksum(values);
        best.Round(Ns(t1 - t0) / kTweens, Ns(t2 - t1) / (double(kTweens) * kSteps));
    }
}

// --- Hand-written loop over plain arrays: the least work a float tween can do ---
struct Plain {
    std::vector<float> elapsed, duration, from, to;
    std::vector<float*> target;  // a tween writes a value that lives elsewhere
};

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void PlainStep(Plain& p, float dt) {
    const int n = int(p.elapsed.size());
    for (int i = 0; i < n; ++i) {
        const float e = p.elapsed[i] += dt;
        const float u = std::min(e / p.duration[i], 1.0f);
        *p.target[i] = p.from[i] + (p.to[i] - p.from[i]) * engine::EaseOutQuad(u);
    }
}

// The same loop when it owns its values in one array (the compiler may vectorise it; tweens
// cannot work that way, since they write values that live in other objects). Shown for scale.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void PlainStepOwned(Plain& p, std::vector<float>& values, float dt) {
    const int n = int(p.elapsed.size());
    float* out = values.data();
    for (int i = 0; i < n; ++i) {
        const float e = p.elapsed[i] += dt;
        const float u = std::min(e / p.duration[i], 1.0f);
        out[i] = p.from[i] + (p.to[i] - p.from[i]) * engine::EaseOutQuad(u);
    }
}

double RoundPlainOwned(std::vector<float>& values, Plain& p) {
    std::fill(p.elapsed.begin(), p.elapsed.end(), 0.0f);
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) PlainStepOwned(p, values, kDt);
    const auto t1 = Clock::now();
    g_sink = Checksum(values);
    return Ns(t1 - t0) / (double(kTweens) * kSteps);
}

void RoundPlain(std::vector<float>& values, Plain& p, Cost& best) {
    {
        std::fill(values.begin(), values.end(), 0.0f);
        p.elapsed.clear(); p.duration.clear(); p.from.clear(); p.to.clear(); p.target.clear();
        const auto t0 = Clock::now();
        for (int i = 0; i < kTweens; ++i) {
            p.elapsed.push_back(0);
            p.duration.push_back(kDuration);
            p.from.push_back(values[i]);
            p.to.push_back(1.0f);
            p.target.push_back(&values[i]);
        }
        const auto t1 = Clock::now();
        for (int s = 0; s < kSteps; ++s) PlainStep(p, kDt);
        const auto t2 = Clock::now();
        g_sink = Checksum(values);
        best.Round(Ns(t1 - t0) / kTweens, Ns(t2 - t1) / (double(kTweens) * kSteps));
    }
}

// --- Transform tweens: position, rotation and scale of objects ---
struct Objects {
    std::vector<engine::Transform*> t;
    explicit Objects(int n) {
        t.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) t.push_back(engine::GameObject::Create("o")->transform());
    }
    void Home() {
        for (auto* x : t) {
            x->SetLocalPosition({0, 0, 0});
            x->SetLocalEulerAngles({0, 0, 0});
            x->SetLocalScale({1, 1, 1});
        }
    }
};

constexpr engine::Vector3 kMoveTo{3, 2, 0}, kTurnTo{0, 0, 90}, kScaleTo{2, 2, 2};

// Ours: three tweens per object; returns ns per tween per step.
double RoundTransformOurs(Objects& o) {
    using namespace engine;
    o.Home();
    for (auto* x : o.t) {
        Tweens::MoveLocal(x, kMoveTo, kDuration, {.ease = Ease::OutQuad});
        Tweens::RotateLocal(x, kTurnTo, kDuration, {.ease = Ease::OutQuad});
        Tweens::Scale(x, kScaleTo, kDuration, {.ease = Ease::OutQuad});
    }
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) Tweens::Step(kDt, kDt);
    const auto t1 = Clock::now();
    g_sink = o.t[o.t.size() / 2]->localPosition().x;
    Tweens::Reset();
    return Ns(t1 - t0) / (double(o.t.size()) * 3 * kSteps);
}

// The hand-written loop: the same three motions through the same setters, with the same easing.
struct Motion {
    engine::Transform* t;
    float elapsed;
    engine::Vector3 fromPos, fromEuler, fromScale;
};

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void LoopStep(std::vector<Motion>& m, float dt) {
    for (Motion& x : m) {
        x.elapsed += dt;
        const float e = engine::EaseOutQuad(std::min(x.elapsed / kDuration, 1.0f));
        x.t->SetLocalPosition(x.fromPos + (kMoveTo - x.fromPos) * e);
        x.t->SetLocalEulerAngles(x.fromEuler + (kTurnTo - x.fromEuler) * e);
        x.t->SetLocalScale(x.fromScale + (kScaleTo - x.fromScale) * e);
    }
}

double RoundTransformLoop(Objects& o, std::vector<Motion>& m) {
    o.Home();
    m.clear();
    for (auto* x : o.t) m.push_back({x, 0, x->localPosition(), x->localEulerAngles(), x->localScale()});
    const auto t0 = Clock::now();
    for (int s = 0; s < kSteps; ++s) LoopStep(m, kDt);
    const auto t1 = Clock::now();
    g_sink = o.t[o.t.size() / 2]->localPosition().x;
    return Ns(t1 - t0) / (double(o.t.size()) * 3 * kSteps);
}

struct TransformResult {
    int objects;
    Spread ours, loop, ratio;
};

TransformResult MeasureTransforms(int objects, int rounds) {
    TransformResult r{objects, {}, {}, {}};
    Objects o(objects);
    std::vector<Motion> m;
    m.reserve(std::size_t(objects));
    RoundTransformOurs(o);  // warm-up: the pools grow here once
    RoundTransformLoop(o, m);
    for (int i = 0; i < rounds; ++i) {
        const double a = RoundTransformOurs(o), b = RoundTransformLoop(o, m);
        r.ours.Add(a);
        r.loop.Add(b);
        r.ratio.Add(a / b);
    }
    return r;
}

}  // namespace

int main() {
    std::vector<float> values(kTweens, 0.0f);
    Cost warmPlain;
    std::vector<tweeny::tween<float>> tweenyTweens;
    tweenyTweens.reserve(kTweens);
    Plain plainArrays;
    RoundPlain(values, plainArrays, warmPlain);  // its arrays grow once too, like our pools
    Cost ours, tw, plain;
    double ownedNs = 1e30;
    Allocs allocs;
    Cost warm;
    RoundOurs(values, warm, nullptr);  // warm-up: the pools grow here once
    float oursEnd = 0;
    // Rounds interleave the three, so a busy moment of the machine hits them alike.
    for (int round = 0; round < kRounds; ++round) {
        oursEnd = RoundOurs(values, ours, &allocs);
        RoundTweeny(values, tweenyTweens, tw);
        RoundPlain(values, plainArrays, plain);
        ownedNs = std::min(ownedNs, RoundPlainOwned(values, plainArrays));
    }
    
    // The same peer with the allocator keeping its freed memory (no trimming, no mmap for big
    // blocks): its creation no longer pays the page faults of memory handed back between rounds.
    Cost twTrimmed = tw;
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    Cost twFair;
    RoundTweeny(values, tweenyTweens, twFair);
    twFair = Cost{};
    for (int round = 0; round < kRounds; ++round) RoundTweeny(values, tweenyTweens, twFair);

    SequenceAllocs(values, allocs);
    const double allocsPerTween = double(allocs.count) / double(allocs.tweens);

    std::printf("%d float tweens, %d steps, out-quad, best of %d runs\n", kTweens, kSteps, kRounds);
    std::printf("%-8s %12s %12s\n", "", "update ns", "create ns");
    std::printf("%-8s %12.2f %12.2f\n", "ours", ours.updateNs, ours.createNs);
    std::printf("%-8s %12.2f %12.2f\n", "tweeny", tw.updateNs, tw.createNs);
    std::printf("%-8s %12.2f %12.2f\n", "plain", plain.updateNs, plain.createNs);
    std::printf("(plain loop writing into its own array instead: %.2f ns per update)\n", ownedNs);
    std::printf("value after %d steps: ours %.4f (out-quad at half time: 0.75)\n", kSteps, double(oursEnd));
    std::printf("heap allocations per tween after warm-up (create, update, sequence): %.4f\n", allocsPerTween);
    std::printf("tweeny with the allocator fair (no trimming): update %.2f ns, create %.2f ns\n", twFair.updateNs, twFair.createNs);
    std::printf("spread over %d rounds (ns):\n", kRounds);
    PrintSpread("ours float update", ours.update);
    PrintSpread("plain float update", plain.update);
    PrintSpread("ours create", ours.create);
    PrintSpread("tweeny create (trimming)", twTrimmed.create);
    PrintSpread("tweeny create (fair)", twFair.create);

    engine::HeadlessRunner runner(60);  // a world for the objects; the float rounds need none
    engine::Log::SetEcho(false);
    const TransformResult small = MeasureTransforms(10000, 9);
    const TransformResult large = MeasureTransforms(100000, 5);
    for (const TransformResult* r : {&small, &large}) {
        std::printf("transform tweens, %d objects x (move, rotate, scale), ns per tween per step:\n", r->objects);
        PrintSpread("ours", r->ours);
        PrintSpread("hand-written loop", r->loop);
        PrintSpread("ours / loop (per round)", r->ratio);
    }

    std::printf("RESULT update_ratio_vs_plain=%.3f transform_update_ratio_vs_loop=%.3f transform_update_ratio_vs_loop_100k=%.3f "
                "update_ratio_vs_tweeny=%.3f creation_ratio_vs_tweeny=%.3f creation_ratio_vs_tweeny_trimming=%.3f "
                "allocs_per_tween=%.4f\n",
                ours.updateNs / plain.updateNs, small.ratio.median(), large.ratio.median(), ours.updateNs / twFair.updateNs,
                ours.createNs / twFair.createNs, ours.createNs / twTrimmed.createNs, allocsPerTween);
    runner.Frames(0);
    engine::Engine::Shutdown();
    return 0;
}
