/*
 * Produces a repeatable number stream from state held in the current Context. InitState()
 * scrambles a seed into that state, NextU64() advances it, and the float and integer helpers draw
 * from NextU64(), so the order of calls decides what each caller gets.
 */
#include "engine/core/Random.h"

namespace engine {

// splitmix64 seeding + xorshift64* stream: small, fast and the same on every platform.
void Random::InitState(std::uint64_t seed) {
    S().seed = seed;
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z = z ^ (z >> 31);
    // The xorshift steps in NextU64() turn zero into zero for ever, so a nonzero constant replaces
    // it.
    S().state = z ? z : 0x853c49e6748fea9bULL;
}

std::uint64_t Random::NextU64() {
    std::uint64_t x = S().state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    S().state = x;
    return x * 0x2545F4914F6CDD1DULL;
}

float Random::value() {
    // 24 random bits over [0, 2^24 - 1] mapped onto [0, 1] inclusive.
    return static_cast<float>(NextU64() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range draws nothing, so the stream does not advance.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, as a span can exceed int: -2000000000 to 2000000000 gives 4000000000.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(NextU64() % span));
}

}  // namespace engine
