// Seedable random numbers. Float ranges include both ends; integer ranges exclude the maximum.
#pragma once
#include <cstdint>

#include "engine/core/Context.h"

namespace engine {

class Random {
public:
    static void InitState(std::uint64_t seed);
    static float value();                       // [0, 1]
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static std::uint64_t NextU64();
    static std::uint64_t seed() { return S().seed; }
private:
    struct State {
        std::uint64_t state = 0x853c49e6748fea9bULL;
        std::uint64_t seed = 0;
    };
    static State& S() { return Context::Current().Get<State>(); }
};

}  // namespace engine
