// Scratch cost of one finger sample, as the dig sees it: the two earth layers (20 x 6.5 units at
// 108 texels a unit, brushes of 0.42 and 0.30 units) and a bone's own patch, stacked at one
// place, all stamped by the same sample through the cards' own input path, with their progress
// notices; once scrubbing to and fro, once on fresh earth only. Compared with a vectorised full
// pass counting the erased texels of the same masks, which is what rescanning instead of
// counting per stamp would cost at best.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <emmintrin.h>
#include <vector>

#include "engine/core/Core.h"
#include "engine/core/Random.h"
#include "engine/scratch/ScratchCard.h"

using namespace engine;

namespace {

// Erased texels of a mask, sixteen bytes at a time (SSE2): per-byte counters over at most 255
// blocks, folded into a 64-bit sum with SAD.
long long CountErasedSimd(const ScratchMask& m) {
    const std::uint8_t* p = m.row(0);
    const std::size_t n = static_cast<std::size_t>(m.texelCount());
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    std::size_t i = 0;
    while (i + 16 <= n) {
        __m128i acc = zero;
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, zero));
        }
        total = _mm_add_epi64(total, _mm_sad_epu8(acc, zero));
    }
    long long count = _mm_cvtsi128_si64(total) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total));
    for (; i < n; ++i) count += p[i] == 0;
    return count;
}

ScratchCard* Card(const char* name, Vector2 size, float brush) {
    auto* c = GameObject::Create(name)->AddComponent<ScratchCard>();
    c->size = size;
    c->texelsPerUnit = 108;
    c->brushRadius = brush;
    return c;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Fresh earth only: straight strokes across the covered field, so every sample erases a full
// leading edge and nothing it meets is bare yet (the masks are covered again between). Kept out
// of main so the full pass there is compiled as it always was.
[[gnu::noinline]] double FreshSampleNs(const std::vector<ScratchCard*>& cards) {
    using clock = std::chrono::steady_clock;
    constexpr int kFresh = 2000;
    double total = 0;
    Vector2 p;
    for (int i = 0; i < kFresh; ++i) {
        if (i % 40 == 0) {
            ScratchInput::PointerUp(0);
            for (ScratchCard* c : cards) c->Reset();
            p = {-9.0f, Random::Range(-2.5f, 2.5f)};
            ScratchInput::PointerDown(0, p);
        }
        p = p + Vector2{0.2f, 0.05f};
        const auto t0 = clock::now();
        ScratchInput::PointerMove(0, p);
        total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    }
    ScratchInput::PointerUp(0);
    return total / kFresh;
}

}  // namespace

int main() {
    constexpr int kSamples = 20000;
    constexpr int kPasses = 200;
    using clock = std::chrono::steady_clock;
    Log::SetEcho(false);
    HeadlessRunner runner(60);
    Random::InitState(7);

    ScratchCard* middle = Card("EarthMiddle", {20, 6.5f}, 0.30f);
    ScratchCard* top = Card("EarthTop", {20, 6.5f}, 0.42f);
    ScratchCard* patch = Card("Patch", {1.9f, 1.5f}, 0.42f);
    runner.Frames(1);
    std::vector<ScratchCard*> cards{middle, top, patch};
    float progress = 0;
    for (ScratchCard* c : cards) c->onProgress.Add([&progress](float p) { progress += p; });

    // Samples the way a finger moves: short runs of nearby points over the field and the patch,
    // the field covered again now and then so most samples still find earth to erase.
    std::vector<double> sampleNs;
    sampleNs.reserve(kSamples);
    Vector2 p{0, 0};
    for (int i = 0; i < kSamples; ++i) {
        if (i % 40 == 0) {
            ScratchInput::PointerUp(0);
            p = i % 80 == 0 ? Vector2{Random::Range(-1.0f, 1.0f), Random::Range(-0.8f, 0.8f)}
                            : Vector2{Random::Range(-9.5f, 9.5f), Random::Range(-3.0f, 3.0f)};
            ScratchInput::PointerDown(0, p);
        }
        if (i % 2000 == 0)
            for (ScratchCard* c : cards) c->Reset();
        p = p + Vector2{Random::Range(-0.25f, 0.25f), Random::Range(-0.25f, 0.25f)};
        const auto t0 = clock::now();
        ScratchInput::PointerMove(0, p);
        const auto t1 = clock::now();
        sampleNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    ScratchInput::PointerUp(0);

    // The full passes: every mask the sample stamps, counted with SSE2.
    std::vector<double> passNs;
    long long counted = 0, countedPlain = 0;
    for (int i = 0; i < kPasses; ++i) {
        const auto t0 = clock::now();
        for (ScratchCard* c : cards) counted += CountErasedSimd(c->mask());
        const auto t1 = clock::now();
        passNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    double plainNs = 0;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = clock::now();
        for (ScratchCard* c : cards) {
            const ScratchMask& m = c->mask();
            const std::uint8_t* b = m.row(0);
            for (int k = 0, n = m.texelCount(); k < n; ++k) countedPlain += b[k] == 0;
        }
        plainNs += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    }
    plainNs /= 20;

    const double freshMean = FreshSampleNs(cards);

    double sampleMean = 0;
    for (double x : sampleNs) sampleMean += x;
    sampleMean /= kSamples;
    const double sampleMedian = Median(sampleNs), passMedian = Median(passNs);
    long long texels = 0;
    for (ScratchCard* c : cards) texels += c->mask().texelCount();
    std::printf("masks: 2 x %dx%d earth layers + %dx%d patch (%lld texels); %d samples (checksum %.1f)\n",
                top->mask().width(), top->mask().height(), patch->mask().width(), patch->mask().height(), texels,
                kSamples, double(progress));
    std::printf("one finger sample, every card it stamps, progress included: mean %.3f us, median %.3f us\n",
                sampleMean / 1000, sampleMedian / 1000);
    std::printf("a sample on fresh earth only (straight strokes, nothing bare yet): mean %.3f us\n", freshMean / 1000);
    std::printf("full pass over the same masks: SSE2 %.3f us median; byte by byte %.3f us (counts %lld %lld)\n",
                passMedian / 1000, plainNs / 1000, counted / kPasses, countedPlain / 20);
    std::printf("goal: sample <= SSE2 pass / 50 (%.3f)\n", 1.0 / 50);
    std::printf("RESULT sample_us=%.3f simd_pass_us=%.3f sample_vs_simd_pass=%.4f sample_vs_bytewise_pass=%.4f "
                "fresh_sample_us=%.3f fresh_vs_simd_pass=%.4f\n",
                sampleMean / 1000, passMedian / 1000, sampleMean / passMedian, sampleMean / plainNs, freshMean / 1000,
                freshMean / passMedian);
    Engine::Shutdown();
    return 0;
}
