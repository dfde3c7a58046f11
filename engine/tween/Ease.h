// Easing curves: pure functions of progress t in [0, 1], 0 at t = 0 and 1 at t = 1.
// The standard curves; back overshoots by 1.70158, elastic and bounce use the usual constants.
#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

// Turns a progress into an eased progress. EaseValue deals with the ends, then switches on the
// enumerator to one of the inline curves, which keep no state and can be called directly. Apart
// from the elastic ones, the curves do not clamp t themselves. A new enumerator also needs a case
// in EaseValue, or it eases linearly.
enum class Ease : std::uint8_t {
    Default,  // out-quad for moves, fades and values; linear for punch and shake
    Linear,
    InQuad, OutQuad, InOutQuad,
    InSine, OutSine, InOutSine,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

namespace ease_detail {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
// About 2.595. Each half of the in-out curve is drawn at half height, so the larger factor keeps
// the overshoot near 10% of the full range, as kBack gives the one-sided curves.
constexpr float kBackInOut = kBack * 1.525f;
// The sine is fed 10 * t, so one swing lasts 0.3 of the progress.
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;
}  // namespace ease_detail

// --- Curves (each one alone, for tests and for code that eases by hand) ---
inline float EaseLinear(float t) { return t; }
inline float EaseInQuad(float t) { return t * t; }
inline float EaseOutQuad(float t) { return t * (2 - t); }
inline float EaseInOutQuad(float t) { return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2; }
inline float EaseInSine(float t) { return 1 - std::cos(t * ease_detail::kPi / 2); }
inline float EaseOutSine(float t) { return std::sin(t * ease_detail::kPi / 2); }
inline float EaseInOutSine(float t) { return -(std::cos(ease_detail::kPi * t) - 1) / 2; }
// The fmax keeps the root's argument from going negative, which would give NaN, when t strays past
// 1.
inline float EaseInCirc(float t) { return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t)); }
inline float EaseOutCirc(float t) { return std::sqrt(std::fmax(0.0f, 1 - (t - 1) * (t - 1))); }
inline float EaseInOutCirc(float t) {
    return t < 0.5f ? (1 - std::sqrt(std::fmax(0.0f, 1 - 4 * t * t))) / 2
                    : (std::sqrt(std::fmax(0.0f, 1 - (2 - 2 * t) * (2 - 2 * t))) + 1) / 2;
}
inline float EaseInBack(float t) { return (ease_detail::kBack + 1) * t * t * t - ease_detail::kBack * t * t; }
inline float EaseOutBack(float t) {
    const float s = t - 1;
    return 1 + (ease_detail::kBack + 1) * s * s * s + ease_detail::kBack * s * s;
}
inline float EaseInOutBack(float t) {
    constexpr float c = ease_detail::kBackInOut;
    if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
    // Runs from -1 to 0 over the second half; at -1 the result is (-1 + 2) / 2 = 0.5, where the
    // first half ends.
    const float s = 2 * t - 2;
    return (s * s * ((c + 1) * s + c) + 2) / 2;
}
inline float EaseInElastic(float t) {
    // The formula alone gives about -0.0005 at t = 0, so the ends are returned outright.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * ease_detail::kElastic);
}
inline float EaseOutElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * ease_detail::kElastic) + 1;
}
inline float EaseInOutElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Both halves share this sine: at t = 0.5 it is sin(-90°) = -1, and either branch then gives
    // 0.5.
    const float s = std::sin((20 * t - 11.125f) * ease_detail::kElasticInOut);
    return t < 0.5f ? -std::exp2(20 * t - 10) * s / 2 : std::exp2(-20 * t + 10) * s / 2 + 1;
}
inline float EaseOutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    // n equals d * d, so the first arc reaches 1 exactly at t = 1 / d.
    if (t < 1 / d) return n * t * t;
    // Shifting t centres the parabola on this bounce: at either edge t is 0.5 / d from the centre,
    // giving 0.25 + 0.75 = 1, so the arcs meet without a jump.
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
inline float EaseInBounce(float t) { return 1 - EaseOutBounce(1 - t); }
inline float EaseInOutBounce(float t) {
    return t < 0.5f ? (1 - EaseOutBounce(1 - 2 * t)) / 2 : (1 + EaseOutBounce(2 * t - 1)) / 2;
}

// --- By name ---
// Clamps t to [0, 1] and returns exactly 0 and 1 at the ends, so a finished tween lands on its value.
inline float EaseValue(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        // The tween's kind is unknown here, so a caller wanting linear for Default must pass
        // Linear.
        case Ease::Default:
        case Ease::OutQuad: return EaseOutQuad(t);
        case Ease::Linear: return t;
        case Ease::InQuad: return EaseInQuad(t);
        case Ease::InOutQuad: return EaseInOutQuad(t);
        case Ease::InSine: return EaseInSine(t);
        case Ease::OutSine: return EaseOutSine(t);
        case Ease::InOutSine: return EaseInOutSine(t);
        case Ease::InCirc: return EaseInCirc(t);
        case Ease::OutCirc: return EaseOutCirc(t);
        case Ease::InOutCirc: return EaseInOutCirc(t);
        case Ease::InBack: return EaseInBack(t);
        case Ease::OutBack: return EaseOutBack(t);
        case Ease::InOutBack: return EaseInOutBack(t);
        case Ease::InElastic: return EaseInElastic(t);
        case Ease::OutElastic: return EaseOutElastic(t);
        case Ease::InOutElastic: return EaseInOutElastic(t);
        case Ease::InBounce: return EaseInBounce(t);
        case Ease::OutBounce: return EaseOutBounce(t);
        case Ease::InOutBounce: return EaseInOutBounce(t);
    }
    return t;
}

}  // namespace engine
