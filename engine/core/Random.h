// Seedable random numbers. Float ranges include both ends; integer ranges exclude the maximum.
#pragma once
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint64_t seed);
    static float value();                       // [0, 1]
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static std::uint64_t NextU64();
    static std::uint64_t seed() { return s_seed; }
private:
    static inline std::uint64_t s_state = 0x853c49e6748fea9bULL;
    static inline std::uint64_t s_seed = 0;
};

}  // namespace engine
