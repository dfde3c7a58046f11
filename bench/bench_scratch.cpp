// Scratch brush cost: dabs of radius 40 px on a 1920x1080 mask, each with its progress
// update, against one full pass over the same mask (what a rescan per stamp would cost).
#include <chrono>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/scratch/ScratchMask.h"

using namespace engine;

int main() {
    constexpr int kW = 1920, kH = 1080;
    constexpr float kRadius = 40;
    constexpr int kStamps = 20000;
    constexpr int kPasses = 60;
    using clock = std::chrono::steady_clock;
    Random::InitState(7);

    ScratchMask mask(kW, kH);
    // Dabs at random places, in short runs like a finger's samples, refreshed before the field
    // is bare so most of them still find earth to erase.
    double stampNs = 0;
    long long erased = 0;
    float sink = 0;
    Vector2 p{960, 540};
    for (int i = 0; i < kStamps; ++i) {
        if (i % 8 == 0) p = {Random::Range(0.0f, float(kW)), Random::Range(0.0f, float(kH))};
        Vector2 q{p.x + Random::Range(-30.0f, 30.0f), p.y + Random::Range(-30.0f, 30.0f)};
        if (i % 2000 == 0) mask.Reset();
        auto t0 = clock::now();
        erased += mask.Stamp(q, kRadius);
        sink += mask.erasedFraction();
        auto t1 = clock::now();
        stampNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        p = q;
    }
    double passNs = 0;
    long long counted = 0;
    for (int i = 0; i < kPasses; ++i) {
        auto t0 = clock::now();
        counted += mask.Recount();
        auto t1 = clock::now();
        passNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    double stampUs = stampNs / kStamps / 1000.0;
    double passUs = passNs / kPasses / 1000.0;
    double ratio = stampUs / passUs;
    std::printf("mask %dx%d, brush radius %.0f px, %d stamps, %d full passes (checksum %lld %lld %.1f)\n", kW, kH,
                kRadius, kStamps, kPasses, erased, counted, double(sink));
    std::printf("stamp with progress: %.3f us; full pass: %.3f us; goal stamp <= full pass / 50 (%.3f)\n", stampUs,
                passUs, 1.0 / 50);
    std::printf("RESULT stamp_us=%.3f full_pass_us=%.3f stamp_vs_full_pass=%.4f\n", stampUs, passUs, ratio);
    return 0;
}
