// Tween storage, the step loop, the factories and the control calls.
#include "engine/tween/Tween.h"
#include "engine/core/Context.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenStore.h"

namespace engine::tween_detail {

// All tween state lives in the current context's Store, so nothing in these functions is a plain
// global; each one fetches the store here and then works by slot index.
Store& S() { return Context::CurrentMain<Store>(); }

namespace {

// --- Transform channels ---
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3)>
struct VectorOps {
    // The untyped pointer must have started as a Transform*, since it is cast straight back to
    // one; TransformTween passes it in that form.
    static void Read(void* p, float* o) {
        const Vector3 v = (static_cast<Transform*>(p)->*Get)();
        o[0] = v.x; o[1] = v.y; o[2] = v.z;
    }
    static void Write(void* p, const float* in, std::uint8_t mask) {
        Transform* t = static_cast<Transform*>(p);
        // A mask of 7 covers x, y and z, so the current value need not be read. With a partial
        // mask the other axes keep what they hold right now, which lets a MoveX and a MoveY run on
        // one transform without undoing each other.
        Vector3 v = mask == 7 ? Vector3{} : (t->*Get)();
        if (mask & 1) v.x = in[0];
        if (mask & 2) v.y = in[1];
        if (mask & 4) v.z = in[2];
        (t->*Set)(v);
    }
};
using LocalPositionOps = VectorOps<&Transform::localPosition, &Transform::SetLocalPosition>;
using PositionOps = VectorOps<&Transform::position, &Transform::SetPosition>;
using LocalScaleOps = VectorOps<&Transform::localScale, &Transform::SetLocalScale>;
using LocalEulerOps = VectorOps<&Transform::localEulerAngles, &Transform::SetLocalEulerAngles>;
using EulerOps = VectorOps<&Transform::eulerAngles, &Transform::SetEulerAngles>;

// The 3 is the number of components that are captured and mixed. The last field marks Euler
// angles, for which QuickCapture re-aims the goal by angular difference instead of by raw
// subtraction.
const ChannelOps kLocalPosition{&LocalPositionOps::Read, &LocalPositionOps::Write, 3, false};
const ChannelOps kPosition{&PositionOps::Read, &PositionOps::Write, 3, false};
const ChannelOps kLocalScale{&LocalScaleOps::Read, &LocalScaleOps::Write, 3, false};
const ChannelOps kLocalEuler{&LocalEulerOps::Read, &LocalEulerOps::Write, 3, true};
const ChannelOps kEuler{&EulerOps::Read, &EulerOps::Write, 3, true};

// A value tween may be made without a getter; it then starts from 0.
void AccessorRead(void* p, float* o) {
    Accessor* a = static_cast<Accessor*>(p);
    o[0] = a->get ? a->get() : 0.0f;
}
void AccessorWrite(void* p, const float* in, std::uint8_t) { static_cast<Accessor*>(p)->set(in[0]); }
// The address of this table also serves as an identity: MakeChannel compares against it to tell
// value tweens from transform tweens.
const ChannelOps kAccessor{&AccessorRead, &AccessorWrite, 1, false};

// Exact at both ends, so a finished tween lands on its value to the bit.
inline float Mix(float a, float b, float p) { return a * (1 - p) + b * p; }
inline Vector3 Mix(Vector3 a, Vector3 b, float p) { return {Mix(a.x, b.x, p), Mix(a.y, b.y, p), Mix(a.z, b.z, p)}; }

// --- Payload application: false when the target is gone ---
inline bool Apply(FloatPayload& f, float p) {
    *f.ptr = Mix(f.from, f.to, p);
    // A bare float cannot report that it is gone, so this never fails. When the tween has an
    // owner, SampleSimple checks that owner before it gets here.
    return true;
}
// Between the ends (p < 1) exactness does not matter, and one multiply less does.
inline bool ApplyBetween(FloatPayload& f, float p) {
    *f.ptr = f.from + (f.to - f.from) * p;
    return true;
}

// needsLive tells "there was never an object to watch" apart from "the watched object is gone".
// Only the second case fails, and the callers answer a failure by killing the tween.
inline bool Apply(ChannelPayload& c, float p) {
    if (c.needsLive && !c.live) return false;
    float v[4];
    for (int i = 0; i < c.ops->count; ++i) v[i] = Mix(c.from[i], c.to[i], p);
    c.ops->write(c.target, v, c.mask);
    return true;
}

// A pure function of seed and k, so any point of a shake can be worked out at any moment without
// storing the path. The top 24 bits of the mixed word fit a float exactly, and dividing by 2^24
// gives 0 up to but not including 1.
float Hash01(std::uint32_t seed, int k) {
    std::uint64_t z = (std::uint64_t(seed) << 32) ^ std::uint64_t(k) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return float(z >> 40) / float(1 << 24);
}

// A punch: swings out and back `swings` times; backswings scaled by elasticity; fades to 0.
float PunchWave(float p, int swings, float elasticity) {
    // With 2 swings and elasticity 0.5, p = 0.125 gives sin = 1 and a result of 0.875; p = 0.375
    // gives sin = -1, halved to -0.5 and faded to -0.3125. The factor 1 - p brings the wave to
    // exactly 0 at p = 1.
    float s = std::sin(2 * kPi * float(swings) * p);
    if (s < 0) s *= elasticity;
    return (1 - p) * s;
}

// Point k of a shake's path; points 0 and n are the start itself.
Vector3 ShakePoint(const EffectPayload& e, int k, bool rotation) {
    // Inner points alternate in sign. With fading, point 5 of 10 has amp 0.5. A param of 90 gives
    // stray 0.5, so mag lies between 0.5 and 1; with stray 0 every point has full strength. Hash
    // index 0 is kept for the base direction, and point k uses 2k and 2k + 1, so no two draws
    // share an index.
    if (k <= 0 || k >= e.count) return {};
    const float amp = e.fade ? 1 - float(k) / float(e.count) : 1.0f;
    const float stray = std::clamp(e.param, 0.0f, 180.0f) / 180.0f;
    const float sign = (k & 1) ? 1.0f : -1.0f;
    const float mag = 1 - stray * Hash01(e.seed, 2 * k);
    if (rotation) return e.amount * (sign * mag * amp);
    // A direction roughly opposite the last one, turned by up to `randomness` degrees.
    const float base = Hash01(e.seed, 0) * 2 * kPi;
    // k * pi flips the direction at each point. The hash is stretched to -1..1 and scaled by
    // stray, so a param of 90 turns the flipped direction by at most a quarter circle either way.
    const float angle = base + float(k) * kPi + (Hash01(e.seed, 2 * k + 1) * 2 - 1) * stray * kPi;
    return {e.amount.x * std::cos(angle) * amp, e.amount.y * std::sin(angle) * amp, e.amount.z * sign * mag * amp};
}

Vector3 ShakeOffset(const EffectPayload& e, float p, bool rotation) {
    const float pos = p * float(e.count);
    // At p = 1, pos equals count. Holding k at count - 1 makes f = 1 there, which lands on the
    // last point, the zero offset, rather than starting a segment past the end.
    int k = std::min(int(pos), e.count - 1);
    const float f = pos - float(k);
    return Mix(ShakePoint(e, k, rotation), ShakePoint(e, k + 1, rotation), f);
}

// Each effect is computed from the captured start and never from the transform's present value, so
// steps do not pile up errors. For punches and shakes amount is an offset; for jumps it is the end
// position.
bool Apply(EffectPayload& e, float p) {
    Transform* t = e.target.get();
    if (!t) return false;
    switch (e.kind) {
        case EffectKind::PunchScale: t->SetLocalScale(e.start + e.amount * PunchWave(p, e.count, e.param)); break;
        case EffectKind::PunchPosition: t->SetLocalPosition(e.start + e.amount * PunchWave(p, e.count, e.param)); break;
        case EffectKind::ShakeRotation: t->SetLocalEulerAngles(e.start + ShakeOffset(e, p, true)); break;
        case EffectKind::ShakePosition: t->SetLocalPosition(e.start + ShakeOffset(e, p, false)); break;
        case EffectKind::Jump:
        case EffectKind::JumpLocal: {
            Vector3 v = Mix(e.start, e.amount, p);
            // f is the progress within the current hop, and 4f(1 - f) is a parabola that peaks at
            // 1. With 2 jumps, p = 0.25 gives f = 0.5 and adds the full param to y, while p = 0.5
            // gives f = 0, a touchdown. From p = 1 on, f is forced to 0 so the object ends on the
            // target height.
            float f = p >= 1 ? 0.0f : p * float(e.count) - std::floor(p * float(e.count));
            v.y += e.param * 4 * f * (1 - f);
            if (e.kind == EffectKind::Jump) t->SetPosition(v);
            else t->SetLocalPosition(v);
            break;
        }
    }
    return true;
}

// Goes from slot to lane and dense index on every call, because dense changes when a lane is
// compacted. A sequence has no value of its own to write here, so it reports success.
bool ApplySlot(std::uint32_t slot, float p) {
    Store& st = S();
    const Slot& s = st.slots[slot];
    switch (s.lane) {
        case LaneId::Float: return Apply(st.floats.payload[s.dense], p);
        case LaneId::Channel: return Apply(st.channels.payload[s.dense], p);
        case LaneId::Effect: return Apply(st.effects.payload[s.dense], p);
        case LaneId::Sequence: return true;
    }
    return true;
}

// Start values read in the loop itself when no callback waits; false when the target is gone.
inline bool QuickCapture(FloatPayload& p, std::uint16_t f) {
    // f is the flag word as it stood before the capture. A relative goal is turned into an
    // absolute one here, once: a value of 2 with a relative 3 gets the goal 5.
    if (!(f & kCaptured)) {
        p.from = *p.ptr;
        if (f & kRelative) p.to += p.from;
    }
    return true;
}
// Liveness is checked even when the start is already captured, since a From tween may have waited
// through a delay during which its object went away.
inline bool QuickCapture(ChannelPayload& c, std::uint16_t f) {
    if (c.needsLive && !c.live) return false;
    if (f & kCaptured) return true;
    c.ops->read(c.target, c.from);
    for (int i = 0; i < c.ops->count; ++i) {
        // Unmasked components are left alone. Relative is tested before angles, so a relative turn
        // of 720 keeps both full circles. An absolute angle is re-aimed: from 350 to 10, if
        // DeltaAngle is 20 the goal becomes 370 and the turn runs 20 degrees forward instead of
        // 340 back.
        if (!(c.mask & (1 << i))) continue;
        if (f & kRelative) c.to[i] += c.from[i];
        else if (c.ops->angles) c.to[i] = c.from[i] + DeltaAngle(c.from[i], c.to[i]);
    }
    return true;
}
// Effect tweens never start in the step loop itself: EffectTween marks them kSlow, and their start
// values are read by Capture.
template <typename P>
constexpr bool kQuickStart = !std::is_same_v<P, EffectPayload>;
[[maybe_unused]] inline bool QuickCapture(EffectPayload&, std::uint16_t) { return false; }

// Reads start values; false when the target is gone.
bool Capture(std::uint32_t slot) {
    Store& st = S();
    Slot& s = st.slots[slot];
    Timing& tm = TimingOf(slot);
    // The old flags are kept because kCaptured is set just below. If QuickCapture were given the
    // updated word, it would take the start as already read and skip it.
    const std::uint16_t flags = tm.flags;
    if (flags & kCaptured) return true;
    tm.flags |= kCaptured;
    const bool relative = flags & kRelative;
    switch (s.lane) {
        case LaneId::Float: return QuickCapture(st.floats.payload[s.dense], flags);
        case LaneId::Channel: return QuickCapture(st.channels.payload[s.dense], flags);
        case LaneId::Effect: {
            EffectPayload& e = st.effects.payload[s.dense];
            Transform* t = e.target.get();
            if (!t) return false;
            switch (e.kind) {
                case EffectKind::PunchScale: e.start = t->localScale(); break;
                case EffectKind::ShakeRotation: e.start = t->localEulerAngles(); break;
                case EffectKind::PunchPosition:
                case EffectKind::ShakePosition:
                case EffectKind::JumpLocal: e.start = t->localPosition(); break;
                case EffectKind::Jump: e.start = t->position(); break;
            }
            // A relative jump has its end made absolute here. Punch and shake amounts are offsets
            // from the start already, so they must not be shifted.
            if (relative && (e.kind == EffectKind::Jump || e.kind == EffectKind::JumpLocal)) e.amount += e.start;
            return true;
        }
        case LaneId::Sequence: return true;
    }
    return true;
}

// Progress of a simple tween at time t since its start (all passes); sets finished at the end.
float Progress(const Timing& tm, const Slot& s, float t, bool& finished) {
    // An endless tween inside a parent counts as one pass, which gives it an end; TotalDuration
    // measures it the same way.
    const int loops = (s.loops < 0 && s.parent != kNone) ? 1 : s.loops;
    const bool yoyo = s.loopMode == LoopMode::Yoyo;
    // With no duration there is nothing to divide by, so the tween ends at once on its final
    // value. A yoyo with an even number of passes ends where it began: 2 passes give 0, 3 give 1.
    if (tm.duration <= 0) {
        finished = true;
        return (yoyo && loops > 0 && loops % 2 == 0) ? 0.0f : 1.0f;
    }
    int k;
    float u;
    // The end is handled apart so that u is exactly 1 and the target is hit to the bit. For a yoyo
    // of 2 loops k becomes 1, an odd pass, and the result is exactly 0.
    if (loops > 0 && t >= tm.duration * float(loops)) {
        finished = true;
        k = loops - 1;
        u = 1;
    } else {
        finished = false;
        // Duration 2, 3 yoyo loops, t = 2.5: passes = 1 and u = 0.25, and since pass 1 runs
        // backwards the result is 0.75. The clamp below takes up rounding when t sits right on a
        // pass boundary.
        float passes = std::floor(t * tm.invDuration);
        if (loops > 0) passes = std::min(passes, float(loops - 1));  // t * inv may round up to 1 just before the end
        k = int(passes);
        u = std::clamp((t - passes * tm.duration) * tm.invDuration, 0.0f, 1.0f);
    }
    return (yoyo && (k & 1)) ? 1 - u : u;
}

// Timing, payload and slot are parallel arrays sharing one index, so all three must grow together.
// The slot learns its index before the first push, while size() is still the place the new entry
// will take.
template <typename P>
void PushLane(Lane<P>& lane, std::uint32_t slot, const Timing& tm, const P& payload) {
    S().slots[slot].dense = static_cast<std::uint32_t>(lane.timing.size());
    lane.timing.push_back(tm);
    lane.payload.push_back(payload);
    lane.slot.push_back(slot);
}

// The reference points into a lane array, so it holds only until that lane grows or is compacted.
// Fetch it again after running a callback.
Timing& LaneTiming(LaneId lane, std::uint32_t dense) {
    Store& st = S();
    switch (lane) {
        case LaneId::Float: return st.floats.timing[dense];
        case LaneId::Channel: return st.channels.timing[dense];
        case LaneId::Effect: return st.effects.timing[dense];
        case LaneId::Sequence: break;
    }
    return st.sequences.timing[dense];
}

// KillSlot raises this count and Compact returns it to 0, so a lane without dead tweens skips
// compaction altogether.
std::size_t& LaneDead(LaneId lane) {
    Store& st = S();
    switch (lane) {
        case LaneId::Float: return st.floats.dead;
        case LaneId::Channel: return st.channels.dead;
        case LaneId::Effect: return st.effects.dead;
        case LaneId::Sequence: break;
    }
    return st.sequences.dead;
}

// The delay is stored as negative elapsed time: a delay of 0.5 starts the clock at -0.5, and the
// tween begins once it reaches 0. Time beyond that point carries over into the tween. Negative
// delays and durations count as 0, and invDuration stays 0 for a zero duration, which Progress
// handles before dividing.
Timing MakeTiming(const TweenSettings& s, float duration, Ease ease) {
    Timing tm{};
    tm.elapsed = -std::max(0.0f, s.delay);
    tm.duration = std::max(0.0f, duration);
    tm.invDuration = tm.duration > 0 ? 1 / tm.duration : 0;
    tm.ease = ease;
    tm.flags = std::uint16_t((s.unscaled ? kUnscaled : 0) | (s.relative ? kRelative : 0));
    return tm;
}

// The general path of a free-running simple tween: delay, start, passes, callbacks, the end.
void SlowStep(std::uint32_t slot) {
    // StepLane has already added this step's time, so the clock is only read and wrapped here.
    // Begin may run a callback that kills this tween or adds others, hence the alive check and the
    // fresh timing pointer after it.
    Store& st = S();
    Timing* tm = &TimingOf(slot);
    if (tm->elapsed < 0) return;
    if (!(tm->flags & kRunning)) {
        Begin(slot);
        if (!st.slots[slot].alive) return;
        tm = &TimingOf(slot);
    }
    // Keeps the clock of an endless tween small so a float does not lose precision. It wraps at
    // two durations, not one, to preserve the direction of a yoyo: with duration 2, elapsed 9
    // becomes 1, and both lie halfway through a forward pass.
    if (st.slots[slot].loops < 0 && tm->duration > 0 && tm->elapsed >= 2 * tm->duration)
        tm->elapsed = std::fmod(tm->elapsed, 2 * tm->duration);
    // SampleSimple also returns true when it killed the tween because its target or owner was
    // gone. The alive test keeps the finish callback from firing in that case.
    if (SampleSimple(slot, tm->elapsed) && st.slots[slot].alive) {
        // Dead before its finish callback runs, so the callback may start new tweens on the
        // same target or kill them without meeting this one again.
        KillSlot(slot);
        // While busy is above 0, Flush does nothing, so the dead slot and the callback being run
        // stay in place until the callback returns.
        ++st.busy;
        FireFinish(slot);
        --st.busy;
    }
}

// --- The step loop ---
// Running tweens that need nothing but a new value go through Run, a loop specialised for one
// curve; it stops at the first tween that needs more (a start, an end, a callback, another
// curve), which the general path handles before the next run begins.
template <typename P>
inline bool ApplyBetween(P& payload, float p) { return Apply(payload, p); }
// Transform channels between their ends: three lanes at once, no exact-ends mix.
inline bool ApplyBetween(ChannelPayload& c, float p) {
    // The fourth component is mixed along with the rest although no channel here uses it;
    // MakeChannel gets 0 for it from both of its callers, and the writers ignore it.
    if (c.needsLive && !c.live) return false;
    float v[4];
    v[0] = c.from[0] + (c.to[0] - c.from[0]) * p;
    v[1] = c.from[1] + (c.to[1] - c.from[1]) * p;
    v[2] = c.from[2] + (c.to[2] - c.from[2]) * p;
    v[3] = c.from[3] + (c.to[3] - c.from[3]) * p;
    c.ops->write(c.target, v, c.mask);
    return true;
}

// These are the flags a run cares about: running must be set, unscaled must match the run's clock,
// and the others must be clear. kHasBegin is left out because once a tween is running its begin
// callback is behind it.
constexpr std::uint16_t kFastMask = kRunning | kOwned | kDead | kPaused | kSlow | kUnscaled;

// Ease and flags read as one word, so a run checks a tween with a single compare.
static_assert(std::endian::native == std::endian::little);
// StateWord copies the last four bytes of a Timing and the vector loop loads a whole Timing as one
// row of four floats, so this layout may not change without changing both.
static_assert(offsetof(Timing, ease) == 12 && offsetof(Timing, flags) == 14 && sizeof(Timing) == 16);
// Copied with memcpy because ease and flags are separate fields, and reading them through an
// integer pointer would break the aliasing rules.
inline std::uint32_t StateWord(const Timing& tm) {
    std::uint32_t w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&tm) + offsetof(Timing, ease), sizeof w);
    return w;
}
constexpr std::uint32_t StateKey(Ease ease, std::uint16_t flags) {
    return std::uint32_t(ease) | (std::uint32_t(flags) << 16);  // ease, pad, flags as laid out (little-endian)
}
// Takes the ease byte and the chosen flags. The padding byte between them is masked off, since its
// content means nothing and could otherwise spoil the compare.
constexpr std::uint32_t kStateMask = StateKey(Ease(0xFF), kFastMask);

// Tweens of one curve, all on game time or all on real time, running between their ends.
template <float (*Curve)(float), typename P>
std::size_t Run(Timing* tv, P* pv, const std::uint32_t* sv, std::size_t i, std::size_t n, std::uint32_t key,
                float dt) {
    for (; i < n; ++i) {
        Timing& tm = tv[i];
        if ((StateWord(tm) & kStateMask) != key) break;
        // The new time is stored only once the tween is known to stay in the run. On a break
        // elapsed is untouched, and StepLane then adds the step itself; storing it earlier would
        // count the step twice.
        const float e = tm.elapsed + dt;
        // Elapsed below one duration means the first, forward pass, so loop count and yoyo need no
        // check here. Later passes leave the run and go through Progress. Written as a negation so
        // that a NaN leaves the run too.
        if (!(e < tm.duration)) break;
        tm.elapsed = e;
        // Killing only sets flags and counters; nothing moves in the arrays, so the loop may carry
        // on with the same pointers.
        if (!ApplyBetween(pv[i], Curve(e * tm.invDuration))) KillSlot(sv[i]);
    }
    return i;
}

#if defined(__SSE2__)
// Curves four at a time: the common polynomial ones directly, the rest lane by lane.
template <float (*Curve)(float)>
struct Curve4 {
    // The fallback calls the scalar curve on each of the four values, so any ease works in the
    // vector loop even without a specialisation of its own.
    static __m128 Of(__m128 u) {
        alignas(16) float v[4];
        _mm_store_ps(v, u);
        for (float& x : v) x = Curve(x);
        return _mm_load_ps(v);
    }
};
template <>
struct Curve4<&EaseLinear> {
    static __m128 Of(__m128 u) { return u; }
};
template <>
struct Curve4<&EaseOutQuad> {
    // u(2 - u) is the same as 1 - (1 - u)^2; u = 0.5 gives 0.75.
    static __m128 Of(__m128 u) { return _mm_mul_ps(u, _mm_sub_ps(_mm_set1_ps(2.0f), u)); }
};
template <>
struct Curve4<&EaseInQuad> {
    static __m128 Of(__m128 u) { return _mm_mul_ps(u, u); }
};

inline void StoreLane0(float* p, __m128 v) { _mm_store_ss(p, v); }
// Brings lane K down to lane 0, where StoreLane0 can write it. The upper lanes end up as copies of
// lane 0 and are not used.
template <int K>
inline __m128 LaneOf(__m128 v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), K)); }

// Float tweens, four at a time: their timings are read as a 4x4 block, checked and advanced
// together, and the values mixed together, so a tween costs about one scattered write. The first
// block holding a tween that needs more falls through to the one-at-a-time loop above, which
// stops where it must; the arithmetic is the same, so the values are too.
template <float (*Curve)(float)>
std::size_t Run(Timing* tv, FloatPayload* pv, const std::uint32_t* sv, std::size_t i, std::size_t n,
                std::uint32_t key, float dt) {
    static_assert(sizeof(Timing) == 4 * sizeof(float) && offsetof(Timing, elapsed) == 0);
    static_assert(sizeof(FloatPayload) == 16 && offsetof(FloatPayload, from) == 8 && offsetof(FloatPayload, to) == 12);
    const __m128i maskv = _mm_set1_epi32(int(kStateMask)), keyv = _mm_set1_epi32(int(key));
    const __m128 dtv = _mm_set1_ps(dt);
    // Fewer than four tweens left over are finished by the scalar loop at the end.
    for (; i + 4 <= n; i += 4) {
        float* row = reinterpret_cast<float*>(tv + i);
        __m128 el = _mm_loadu_ps(row), dur = _mm_loadu_ps(row + 4), inv = _mm_loadu_ps(row + 8),
               state = _mm_loadu_ps(row + 12);
        // Before this each register holds one tween; afterwards each holds one field of all four.
        // The state register carries raw ease and flag bits, so it is only ever cast to integers
        // and never used in float arithmetic.
        _MM_TRANSPOSE4_PS(el, dur, inv, state);
        const __m128 e = _mm_add_ps(el, dtv);
        const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(state), maskv), keyv);
        const __m128 ok = _mm_and_ps(_mm_castsi128_ps(same), _mm_cmplt_ps(e, dur));
        // Nothing has been stored yet at this point, so the scalar loop can take the same four
        // tweens again from unchanged timings and stop at the exact one that needs more.
        if (_mm_movemask_ps(ok) != 0xF) break;
        const __m128 eased = Curve4<Curve>::Of(_mm_mul_ps(e, inv));
        // from and to sit in the upper halves of the four payloads.
        FloatPayload* q = pv + i;
        // from lies 8 bytes into the payload, so stepping back two floats loads the whole struct.
        // The shuffle keeps the upper halves: p01 becomes from0, to0, from1, to1. The next
        // shuffles pick the even lanes as from and the odd ones as to.
        const __m128 p01 = _mm_shuffle_ps(_mm_loadu_ps(&q[0].from - 2), _mm_loadu_ps(&q[1].from - 2), _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 p23 = _mm_shuffle_ps(_mm_loadu_ps(&q[2].from - 2), _mm_loadu_ps(&q[3].from - 2), _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 from = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 to = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 v = _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), eased));
        StoreLane0(&tv[i].elapsed, e);
        StoreLane0(&tv[i + 1].elapsed, LaneOf<1>(e));
        StoreLane0(&tv[i + 2].elapsed, LaneOf<2>(e));
        StoreLane0(&tv[i + 3].elapsed, LaneOf<3>(e));
        // Written in lane order, oldest first, so if two of the four drive the same float the
        // newer tween still wins.
        StoreLane0(q[0].ptr, v);
        StoreLane0(q[1].ptr, LaneOf<1>(v));
        StoreLane0(q[2].ptr, LaneOf<2>(v));
        StoreLane0(q[3].ptr, LaneOf<3>(v));
    }
    // Naming the payload type picks the scalar template; with the curve alone, the call would
    // choose this overload again.
    return Run<Curve, FloatPayload>(tv, pv, sv, i, n, key, dt);
}
#endif

// Turns the ease of the tween at i into a compile-time curve and runs as many following tweens as
// share its ease and clock. If the tween at i is itself not ready for a run, for instance still in
// its delay, its state word does not match the key and i comes back unchanged.
template <typename P>
std::size_t RunFrom(Timing* tv, P* pv, const std::uint32_t* sv, std::size_t i, std::size_t n, float dt, float udt) {
    const Ease e = tv[i].ease;
    const std::uint16_t unscaled = tv[i].flags & kUnscaled;
    const std::uint32_t key = StateKey(e, std::uint16_t(kRunning | unscaled));
    const float d = unscaled ? udt : dt;
    switch (e) {
        case Ease::Default:
        case Ease::OutQuad: return Run<EaseOutQuad>(tv, pv, sv, i, n, key, d);
        case Ease::Linear: return Run<EaseLinear>(tv, pv, sv, i, n, key, d);
        case Ease::InQuad: return Run<EaseInQuad>(tv, pv, sv, i, n, key, d);
        case Ease::InOutQuad: return Run<EaseInOutQuad>(tv, pv, sv, i, n, key, d);
        case Ease::InSine: return Run<EaseInSine>(tv, pv, sv, i, n, key, d);
        case Ease::OutSine: return Run<EaseOutSine>(tv, pv, sv, i, n, key, d);
        case Ease::InOutSine: return Run<EaseInOutSine>(tv, pv, sv, i, n, key, d);
        case Ease::InCirc: return Run<EaseInCirc>(tv, pv, sv, i, n, key, d);
        case Ease::OutCirc: return Run<EaseOutCirc>(tv, pv, sv, i, n, key, d);
        case Ease::InOutCirc: return Run<EaseInOutCirc>(tv, pv, sv, i, n, key, d);
        case Ease::InBack: return Run<EaseInBack>(tv, pv, sv, i, n, key, d);
        case Ease::OutBack: return Run<EaseOutBack>(tv, pv, sv, i, n, key, d);
        case Ease::InOutBack: return Run<EaseInOutBack>(tv, pv, sv, i, n, key, d);
        case Ease::InElastic: return Run<EaseInElastic>(tv, pv, sv, i, n, key, d);
        case Ease::OutElastic: return Run<EaseOutElastic>(tv, pv, sv, i, n, key, d);
        case Ease::InOutElastic: return Run<EaseInOutElastic>(tv, pv, sv, i, n, key, d);
        case Ease::InBounce: return Run<EaseInBounce>(tv, pv, sv, i, n, key, d);
        case Ease::OutBounce: return Run<EaseOutBounce>(tv, pv, sv, i, n, key, d);
        case Ease::InOutBounce: return Run<EaseInOutBounce>(tv, pv, sv, i, n, key, d);
    }
    // An ease without a case of its own makes no progress here, and StepLane handles that tween on
    // the general path.
    return i;
}

template <typename P>
void StepLane(Lane<P>& lane, std::size_t n, float dt, float udt) {
    // n is the count taken at the start of the step. The lane can grow past it during callbacks
    // but cannot shrink, because Step holds busy and that keeps Flush from compacting. Each trip
    // either ends the loop or moves i past one tween.
    std::size_t i = 0;
    while (i < n) {
        // Callbacks in the general path may grow the arrays: take the pointers afresh each time.
        Timing* tv = lane.timing.data();
        P* pv = lane.payload.data();
        const std::uint32_t* sv = lane.slot.data();
        i = RunFrom(tv, pv, sv, i, n, dt, udt);
        if (i >= n) break;
        Timing& tm = tv[i];
        const std::uint16_t f = tm.flags;
        // Skipped before any time is added, so a paused tween resumes exactly where it stopped,
        // and a pause during the delay holds the delay as well.
        if (f & (kOwned | kDead | kPaused)) {
            ++i;
            continue;
        }
        const float e = tm.elapsed + ((f & kUnscaled) ? udt : dt);
        tm.elapsed = e;
        if constexpr (kQuickStart<P>) {
            // A first step with no begin or step callback and an end still ahead can start right
            // here, and from the next step on the tween joins a run. Tweens still in their delay,
            // already running, or done within this first step go to SlowStep instead.
            if (!(f & (kRunning | kSlow | kHasBegin)) && e >= 0 && e < tm.duration) {
                if (QuickCapture(pv[i], f) && Apply(pv[i], EaseValue(tm.ease, e * tm.invDuration)))
                    tm.flags = std::uint16_t(f | kRunning | kCaptured);
                else
                    KillSlot(sv[i]);
                ++i;
                continue;
            }
        }
        // Callbacks in here may add tweens to this lane, so tv, pv and tm must not be used after
        // this call.
        SlowStep(sv[i]);
        ++i;
    }
}

// Called by Compact for dead entries only. Old handles already fail because KillSlot moved the
// generation on, so the slot can be handed out again at once. Callbacks and accessor go back to
// their pools here and not at the kill, since a finish callback still runs after it.
void ReleaseSlot(std::uint32_t slot) {
    Store& st = S();
    Slot& s = st.slots[slot];
    if (s.callbacks != kNone) st.callbacks.Release(s.callbacks);
    if (s.accessor != kNone) st.accessors.Release(s.accessor);
    if (s.lane == LaneId::Sequence) ReleaseItems(slot);
    s.callbacks = s.accessor = s.parent = kNone;
    s.link.Reset();
    s.hasLink = false;
    st.freeSlots.push_back(slot);
}

// Keeps the order tweens were made in, so of two tweens on one value the newer one writes last
// and wins (a drag's latest move overrides the one before it).
template <typename P>
void Compact(Lane<P>& lane) {
    if (!lane.dead) return;
    Store& st = S();
    const std::size_t n = lane.timing.size();
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (lane.timing[i].flags & kDead) {
            ReleaseSlot(lane.slot[i]);
            continue;
        }
        // Survivors slide down over the gaps: with entry 1 of four dead, 2 moves to 1 and 3 to 2.
        // Each moved tween needs its slot's dense index updated, or its handle would reach another
        // tween's timing.
        if (w != i) {
            lane.timing[w] = lane.timing[i];
            lane.payload[w] = std::move(lane.payload[i]);
            lane.slot[w] = lane.slot[i];
            st.slots[lane.slot[w]].dense = static_cast<std::uint32_t>(w);
        }
        ++w;
    }
    lane.timing.resize(w);
    lane.payload.resize(w);
    lane.slot.resize(w);
    lane.dead = 0;
}

// The callback block is taken on first use, so a tween without callbacks costs none.
Callbacks& CallbacksOf(std::uint32_t slot) {
    Store& st = S();
    Slot& s = st.slots[slot];
    if (s.callbacks == kNone) s.callbacks = st.callbacks.Acquire();
    return st.callbacks[s.callbacks];
}

// Works on the tween's link, which is the transform for transform tweens and the optional owner
// for value tweens. A tween without a link, or whose linked object is gone, matches nothing.
bool Matches(const Slot& s, const Object* target) {
    if (!s.alive || !s.hasLink) return false;
    const Object* o = s.link.get();
    if (!o) return false;
    if (o == target) return true;
    // Asking for a game object also finds tweens linked to its components. It does not work the
    // other way: asking for a component does not find tweens linked to the game object itself.
    if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject() == target;
    return false;
}

Ease Resolve(Ease e, Ease fallback) { return e == Ease::Default ? fallback : e; }

// The factories call this first, so the frame hook is registered by the first tween made and
// nobody has to call Init beforehand.
void Touch() {
    if (!S().hookToken) Tweens::Init();
}

Tween Handle(std::uint32_t slot) { return Tween{slot, S().slots[slot].generation}; }

}  // namespace

// --- Slots ---
bool Valid(Tween t) {
    // The generation changes at the kill, so a handle goes stale immediately, even though the slot
    // is not reused until the next compaction.
    const Store& st = S();
    return t.index < st.slots.size() && st.slots[t.index].generation == t.generation && st.slots[t.index].alive;
}

Timing& TimingOf(std::uint32_t slot) {
    const Slot& s = S().slots[slot];
    return LaneTiming(s.lane, s.dense);
}

// Gives out a slot with no lane entry behind it. PushLane must follow before TimingOf or KillSlot
// is used on it, because dense may still be left from an earlier tween. A loop count of 0 is taken
// as 1; negative means endless.
std::uint32_t NewSlot(LaneId lane, const TweenSettings& set, float /*duration*/, Ease /*ease*/) {
    Store& st = S();
    std::uint32_t i;
    if (!st.freeSlots.empty()) {
        i = st.freeSlots.back();
        st.freeSlots.pop_back();
    } else {
        i = static_cast<std::uint32_t>(st.slots.size());
        st.slots.emplace_back();
    }
    Slot& s = st.slots[i];
    s.lane = lane;
    s.alive = true;
    s.from = set.from;
    s.loopMode = set.loopMode;
    s.loops = set.loops == 0 ? 1 : set.loops;
    s.delay = std::max(0.0f, set.delay);
    s.parent = kNone;
    if (set.owner) {
        s.link.Reset(const_cast<Object*>(set.owner));
        s.hasLink = true;
    }
    ++st.active;
    return i;
}

// Only marks the tween; payload and callbacks stay until Compact, which makes it usable in the
// middle of a step and lets FireFinish run afterwards. A second kill does nothing, so the active
// and dead counts stay right. The finish callback is left to the caller.
void KillSlot(std::uint32_t slot) {
    Store& st = S();
    Slot& s = st.slots[slot];
    if (!s.alive) return;
    s.alive = false;
    ++s.generation;
    --st.active;
    Timing& tm = TimingOf(slot);
    tm.flags |= kDead;
    ++LaneDead(s.lane);
    if (s.lane == LaneId::Sequence) KillChildren(slot);
}

// Passes included, delay not: duration 2 with 3 loops gives 6. An endless tween reports a single
// pass.
float TotalDuration(std::uint32_t slot) {
    const Slot& s = S().slots[slot];
    const float pass =
        s.lane == LaneId::Sequence ? S().sequences.payload[s.dense].length : TimingOf(slot).duration;
    return s.loops > 0 ? pass * float(s.loops) : pass;
}

// Callers raise busy around the call, so the callback block cannot be released while its own
// function is running.
void FireBegin(std::uint32_t slot) {
    Store& st = S();
    std::uint32_t c = st.slots[slot].callbacks;
    if (c != kNone && st.callbacks[c].begin) st.callbacks[c].begin();
}
void FireStep(std::uint32_t slot) {
    Store& st = S();
    std::uint32_t c = st.slots[slot].callbacks;
    if (c != kNone && st.callbacks[c].step) st.callbacks[c].step();
}
void FireFinish(std::uint32_t slot) {
    Store& st = S();
    std::uint32_t c = st.slots[slot].callbacks;
    if (c != kNone && st.callbacks[c].finish) st.callbacks[c].finish();
}

void Begin(std::uint32_t slot) {
    Store& st = S();
    // Fails when the target is gone; the tween then dies without its begin callback having run.
    if (!Capture(slot)) {
        KillSlot(slot);
        return;
    }
    // Set before the callback, so that a begin callback which completes this same tween does not
    // start it a second time. The callback may also kill it, so callers must check alive
    // afterwards.
    TimingOf(slot).flags |= kRunning;
    ++st.busy;
    FireBegin(slot);
    --st.busy;
}

// Writes the value for time t and fires the step callback. True means no further steps are needed,
// either because the end was reached or because the tween was killed here; alive tells the two
// apart.
bool SampleSimple(std::uint32_t slot, float t) {
    Store& st = S();
    Slot& s = st.slots[slot];
    // Only a tween that was given an owner can die this way. An unset link alone would also be
    // true of tweens that never had one.
    if (s.hasLink && !s.link) {
        KillSlot(slot);
        return true;
    }
    const Timing& tm = TimingOf(slot);
    bool finished = false;
    const float u = Progress(tm, s, t, finished);
    if (!ApplySlot(slot, EaseValue(tm.ease, u))) {
        KillSlot(slot);
        return true;
    }
    ++st.busy;
    FireStep(slot);
    --st.busy;
    return finished;
}

// The early busy count covers the whole completion, so callbacks cannot cause the slot to be
// recycled halfway. A tween still in its delay is begun first, which reads its start values and
// fires its begin callback before the end is applied.
void CompleteSlot(std::uint32_t slot) {
    Store& st = S();
    if (!st.slots[slot].alive) return;
    ++st.busy;
    if (!(TimingOf(slot).flags & kRunning)) Begin(slot);
    if (st.slots[slot].alive) {
        const Slot& s = st.slots[slot];
        const bool endless = s.loops < 0 && s.parent == kNone;
        if (s.lane == LaneId::Sequence) {
            // An endless sequence completes its current pass.
            if (endless) SequenceFinishPass(slot);
            else SequenceGoto(slot, TotalDuration(slot));
        } else if (endless) {
            // An endless tween completes its current pass.
            const Timing& tm = TimingOf(slot);
            // Finds which pass is under way, since an odd yoyo pass ends at the start value. With
            // duration 2 and elapsed 3, k = 1 and the value written is the start. A pending delay
            // counts as pass 0.
            const int k = tm.duration > 0 ? int(std::floor(std::max(0.0f, tm.elapsed) * tm.invDuration)) : 0;
            const bool back = s.loopMode == LoopMode::Yoyo && (k & 1);
            if (!ApplySlot(slot, back ? 0.0f : 1.0f)) KillSlot(slot);
        } else {
            SampleSimple(slot, TotalDuration(slot));
        }
        // Still alive means no step callback or lost target ended it on the way. It is killed
        // before its finish callback for the same reason as in SlowStep.
        if (st.slots[slot].alive) {
            KillSlot(slot);
            FireFinish(slot);
        }
    }
    --st.busy;
    Flush();
}

// Entries may move only when no step or callback is in progress, since those work with lane
// positions and slot numbers. Inside a step this returns at once, and the outermost caller
// compacts when it is done.
void Flush() {
    Store& st = S();
    if (st.busy > 0) return;
    Compact(st.floats);
    Compact(st.channels);
    Compact(st.effects);
    Compact(st.sequences);
}

Tween MakeChannel(const Object* live, void* target, const ChannelOps* ops, std::uint8_t mask, const float* value,
                  float duration, const TweenSettings& set) {
    Touch();
    Store& st = S();
    const bool isAccessor = ops == &kAccessor;
    // A missing object still gets a slot and a usable handle, so chained calls work. needsLive
    // with an empty link makes the first attempt to start fail, after any delay, and the tween
    // dies without begin or finish callbacks.
    const bool missing = !isAccessor && !live;
    if (missing) Log::Warning("tween on a missing object skipped — check the reference passed to Tweens");
    TweenSettings s = set;
    // For transform tweens the transform replaces any owner in the settings, so KillTweensOf finds
    // the tween by what it moves.
    if (!isAccessor) s.owner = live;
    const Ease ease = Resolve(set.ease, Ease::OutQuad);
    const std::uint32_t slot = NewSlot(LaneId::Channel, s, duration, ease);
    ChannelPayload c{};
    c.live.Reset(const_cast<Object*>(live));
    c.needsLive = !isAccessor || live;
    c.target = target;
    c.ops = ops;
    c.mask = mask;
    for (int i = 0; i < 4; ++i) c.to[i] = value[i];
    const Timing tm = MakeTiming(set, duration, ease);
    PushLane(st.channels, slot, tm, c);
    // A From tween swaps the ends: the present value becomes the goal. With x at 5 and a value of
    // 2, From::Offset runs from 7 to 5 and the other mode from 2 to 5. The start is written now,
    // so it already shows during a delay.
    if (set.from != From::None && target && !missing) {
        ChannelPayload& p = st.channels.payload[st.slots[slot].dense];
        float cur[4];
        ops->read(target, cur);
        for (int i = 0; i < ops->count; ++i) {
            p.from[i] = p.to[i] = cur[i];
            if (!(mask & (1 << i))) continue;
            p.from[i] = set.from == From::Offset ? cur[i] + value[i] : value[i];
        }
        ops->write(target, p.from, mask);
        // Without this the later capture would replace the chosen start with whatever the target
        // holds by then.
        TimingOf(slot).flags |= kCaptured;
    }
    return Handle(slot);
}

}  // namespace engine::tween_detail

namespace engine {

using namespace tween_detail;

// --- Handles ---
bool Tween::active() const { return Valid(*this); }
// False during the delay as well, since kRunning is set only when the tween begins; active() is
// true there.
bool Tween::playing() const {
    if (!Valid(*this)) return false;
    const std::uint16_t f = TimingOf(index).flags;
    return (f & kRunning) && !(f & kPaused);
}
// The delay counts as 0 and not as negative time. For an endless tween this is the wrapped clock
// and not the total time it has run.
float Tween::elapsed() const { return Valid(*this) ? std::max(0.0f, TimingOf(index).elapsed) : 0.0f; }
float Tween::duration() const { return Valid(*this) ? TotalDuration(index) : 0.0f; }

// The flag steers the start through SlowStep, because the quick start in StepLane fires no
// callbacks. On a stale handle the function is dropped, and the handle is returned either way so
// calls can be chained.
Tween Tween::OnBegin(TweenCallback fn) const {
    if (Valid(*this)) {
        CallbacksOf(index).begin = std::move(fn);
        TimingOf(index).flags |= kHasBegin;
    }
    return *this;
}
// kSlow keeps the tween out of the fast runs for good, because only the general path fires step
// callbacks.
Tween Tween::OnStep(TweenCallback fn) const {
    if (Valid(*this)) {
        CallbacksOf(index).step = std::move(fn);
        TimingOf(index).flags |= kSlow;
    }
    return *this;
}
// Needs no flag: a tween that reaches its end always leaves the fast run and passes through
// SlowStep.
Tween Tween::OnFinish(TweenCallback fn) const {
    if (Valid(*this)) CallbacksOf(index).finish = std::move(fn);
    return *this;
}
// The value stays where it is and the finish callback does not fire; Complete is the call that
// jumps to the end and fires it.
void Tween::Kill() const {
    if (Valid(*this)) KillSlot(index);
}
void Tween::Complete() const {
    if (Valid(*this)) CompleteSlot(index);
}
void Tween::Pause() const {
    if (Valid(*this)) TimingOf(index).flags |= kPaused;
}
void Tween::Play() const {
    if (Valid(*this)) TimingOf(index).flags &= std::uint16_t(~kPaused);
}

// --- Set-up ---
void Tweens::Init() {
    Store& st = S();
    // The hook and the store belong to the same context, so one registration serves it; adding
    // it again would step tweens twice a frame, and removing it from inside a hook is not safe.
    if (st.hookToken) return;
    st.hookToken = Engine::AddFrameHook(FrameStage::Tweens, [] { Step(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

// Ends every tween without finish callbacks and leaves the frame hook in place.
void Tweens::Reset() {
    Store& st = S();
    for (std::uint32_t i = 0; i < st.slots.size(); ++i)
        if (st.slots[i].alive) KillSlot(i);
    if (st.busy > 0) return;  // the running step flushes
    Flush();
}

void Tweens::Step(float dt, float udt) {
    Store& st = S();
    // Tweens made by callbacks during this step, in any lane, first move in the next one.
    const std::size_t floats = st.floats.timing.size(), channels = st.channels.timing.size();
    const std::size_t effects = st.effects.timing.size(), sequences = st.sequences.timing.size();
    // Held across all four lanes, so kills during the step only mark entries and the counts taken
    // above stay within the arrays.
    ++st.busy;
    StepLane(st.floats, floats, dt, udt);
    StepLane(st.channels, channels, dt, udt);
    StepLane(st.effects, effects, dt, udt);
    StepSequences(sequences, dt, udt);
    --st.busy;
    Flush();
}

// --- Transform tweens ---
namespace {
// The transform is passed twice: once as the object whose life is watched, once as the untyped
// pointer the channel functions cast back.
Tween TransformTween(Transform* t, const ChannelOps* ops, std::uint8_t mask, Vector3 v, float duration,
                     const TweenSettings& s) {
    const float value[4] = {v.x, v.y, v.z, 0};
    return MakeChannel(t, t, ops, mask, value, duration, s);
}
}  // namespace

Tween Tweens::Move(Transform* t, Vector3 to, float d, const TweenSettings& s) { return TransformTween(t, &kPosition, 7, to, d, s); }
// The single-axis versions pass one mask bit, 1, 2 or 4 for x, y or z; the zeros in the other axes
// are never written.
Tween Tweens::MoveX(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kPosition, 1, {to, 0, 0}, d, s); }
Tween Tweens::MoveY(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kPosition, 2, {0, to, 0}, d, s); }
Tween Tweens::MoveZ(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kPosition, 4, {0, 0, to}, d, s); }
Tween Tweens::MoveLocal(Transform* t, Vector3 to, float d, const TweenSettings& s) { return TransformTween(t, &kLocalPosition, 7, to, d, s); }
Tween Tweens::MoveLocalX(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kLocalPosition, 1, {to, 0, 0}, d, s); }
Tween Tweens::MoveLocalY(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kLocalPosition, 2, {0, to, 0}, d, s); }
Tween Tweens::MoveLocalZ(Transform* t, float to, float d, const TweenSettings& s) { return TransformTween(t, &kLocalPosition, 4, {0, 0, to}, d, s); }
Tween Tweens::Rotate(Transform* t, Vector3 e, float d, const TweenSettings& s) { return TransformTween(t, &kEuler, 7, e, d, s); }
Tween Tweens::RotateLocal(Transform* t, Vector3 e, float d, const TweenSettings& s) { return TransformTween(t, &kLocalEuler, 7, e, d, s); }
Tween Tweens::Scale(Transform* t, Vector3 to, float d, const TweenSettings& s) { return TransformTween(t, &kLocalScale, 7, to, d, s); }
Tween Tweens::Scale(Transform* t, float u, float d, const TweenSettings& s) { return TransformTween(t, &kLocalScale, 7, {u, u, u}, d, s); }

// --- Effects ---
namespace {
Tween EffectTween(Transform* t, EffectKind kind, Vector3 amount, int count, float param, bool fade, float duration,
                  const TweenSettings& set) {
    Touch();
    Store& st = S();
    if (!t) Log::Warning("tween on a missing object skipped — check the reference passed to Tweens");
    TweenSettings s = set;
    s.owner = t;
    // Effects always start from the transform's present state, so a From setting is dropped.
    // Relative is dropped too except for jumps, whose amount is a position and not an offset.
    s.from = From::None;
    const bool isJump = kind == EffectKind::Jump || kind == EffectKind::JumpLocal;
    if (!isJump) s.relative = false;
    // Punches and shakes default to linear, which leaves their own wave and fade undistorted in
    // time; jumps use the same default as moves.
    const Ease ease = Resolve(set.ease, isJump ? Ease::OutQuad : Ease::Linear);
    const std::uint32_t slot = NewSlot(LaneId::Effect, s, duration, ease);
    EffectPayload e{};
    e.target.Reset(t);
    e.kind = kind;
    e.fade = fade;
    e.count = count;
    e.param = param;
    // Drawn once per tween, so two shakes with equal settings follow different paths while each
    // one stays consistent from step to step.
    e.seed = static_cast<std::uint32_t>(Random::NextU64());
    e.amount = amount;
    Timing tm = MakeTiming(s, duration, ease);
    tm.flags |= kSlow;  // owner check each step; effects are few
    PushLane(st.effects, slot, tm, e);
    return Handle(slot);
}
}  // namespace

Tween Tweens::PunchScale(Transform* t, const Punch& p, float d, const TweenSettings& s) {
    // At least one swing, since 0 would make the sine 0 throughout. Elasticity is held to 0..1,
    // from no backswing to one as strong as the outward swing.
    return EffectTween(t, EffectKind::PunchScale, p.amount, std::max(1, p.vibrato), std::clamp(p.elasticity, 0.0f, 1.0f), false, d, s);
}
Tween Tweens::PunchPosition(Transform* t, const Punch& p, float d, const TweenSettings& s) {
    return EffectTween(t, EffectKind::PunchPosition, p.amount, std::max(1, p.vibrato), std::clamp(p.elasticity, 0.0f, 1.0f), false, d, s);
}
Tween Tweens::ShakeRotation(Transform* t, const Shake& k, float d, const TweenSettings& s) {
    // Vibrato is points per second: 10 over 0.5 seconds gives 5 + 1 = 6, that is five inner points
    // between the two ends at rest. The minimum of 2 leaves one inner point; with 1 the shake
    // would not move at all.
    const int points = std::max(2, int(std::lround(float(std::max(1, k.vibrato)) * std::max(0.0f, d))) + 1);
    return EffectTween(t, EffectKind::ShakeRotation, k.strength, points, k.randomness, k.fadeOut, d, s);
}
Tween Tweens::ShakePosition(Transform* t, const Shake& k, float d, const TweenSettings& s) {
    const int points = std::max(2, int(std::lround(float(std::max(1, k.vibrato)) * std::max(0.0f, d))) + 1);
    return EffectTween(t, EffectKind::ShakePosition, k.strength, points, k.randomness, k.fadeOut, d, s);
}
Tween Tweens::Jump(Transform* t, const engine::Jump& j, float d, const TweenSettings& s) {
    return EffectTween(t, EffectKind::Jump, j.end, std::max(1, j.jumps), j.power, false, d, s);
}
Tween Tweens::JumpLocal(Transform* t, const engine::Jump& j, float d, const TweenSettings& s) {
    return EffectTween(t, EffectKind::JumpLocal, j.end, std::max(1, j.jumps), j.power, false, d, s);
}

// --- Values ---
Tween Tweens::Value(float& value, float to, float duration, const TweenSettings& set) {
    // Only the address of value is kept, so the float must outlive the tween. An owner in the
    // settings ties the tween to that object's life.
    Touch();
    Store& st = S();
    const Ease ease = Resolve(set.ease, Ease::OutQuad);
    const std::uint32_t slot = NewSlot(LaneId::Float, set, duration, ease);
    FloatPayload f{&value, 0, to};
    Timing tm = MakeTiming(set, duration, ease);
    // The fast run does not look at owners, so an owned float goes through SlowStep, where
    // SampleSimple checks the link before writing.
    if (set.owner) tm.flags |= kSlow;
    // The present value becomes the goal. With value 10 and to 4, the tween runs from 4 to 10, or
    // from 14 to 10 with From::Offset. The float is set to that start immediately.
    if (set.from != From::None) {
        f.to = value;
        f.from = set.from == From::Offset ? value + to : to;
        value = f.from;
        tm.flags |= kCaptured;
    }
    PushLane(st.floats, slot, tm, f);
    return Handle(slot);
}

Tween Tweens::Value(FloatGetter get, FloatSetter set, float to, float duration, const TweenSettings& s) {
    Touch();
    Store& st = S();
    // There is nothing to write to, so no tween is made and the default handle is returned. A
    // missing getter is allowed and reads as 0.
    if (!set) {
        Log::Warning("value tween without a setter skipped — pass a function that stores the value");
        return {};
    }
    const std::uint32_t a = st.accessors.Acquire();
    st.accessors[a].get = std::move(get);
    st.accessors[a].set = std::move(set);
    const float v[4] = {to, 0, 0, 0};
    Tween t = MakeChannel(s.owner, &st.accessors[a], &kAccessor, 1, v, duration, s);
    // Hands the accessor to the slot, so ReleaseSlot returns it to the pool when the tween is
    // cleared away.
    st.slots[t.index].accessor = a;
    return t;
}

// --- Control ---
int Tweens::KillTweensOf(const Object* target, bool complete) {
    Store& st = S();
    if (!target) return 0;
    // Matches go on the end of a shared list; a callback that kills again appends after them.
    std::vector<std::uint32_t>& found = st.scratch;
    // Each call works only on entries from its own base. If the outer call has found 3, a nested
    // one starts at 3 and shrinks the list back to 3 when done. The loop uses an index because the
    // list may be reallocated meanwhile.
    const std::size_t base = found.size();
    for (std::uint32_t i = 0; i < st.slots.size(); ++i)
        if (Matches(st.slots[i], target)) found.push_back(i);
    int killed = 0;
    // Keeps the Flush inside CompleteSlot from recycling slots, so each number in the list still
    // means the tween that was matched.
    ++st.busy;
    for (std::size_t k = base; k < found.size(); ++k) {
        const std::uint32_t i = found[k];
        // An earlier callback may have ended this one already; such tweens are not counted in the
        // result.
        if (!st.slots[i].alive) continue;
        ++killed;
        if (complete) CompleteSlot(i);
        else KillSlot(i);
    }
    --st.busy;
    found.resize(base);
    Flush();
    return killed;
}

// Delayed and paused tweens count too, since only being alive and linked matters.
bool Tweens::IsTweening(const Object* target) {
    const Store& st = S();
    if (!target) return false;
    for (const Slot& s : st.slots)
        if (Matches(s, target)) return true;
    return false;
}

// Counts living tweens, including paused and delayed ones; it drops at the kill and does not wait
// for compaction.
int Tweens::activeCount() { return S().active; }

}  // namespace engine
