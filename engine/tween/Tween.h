// Tweens: every movement, fade and scale of the game, and sequences that choreograph them.
//
// Index
//   Handles        Tween, Sequence (small values: index + generation; a stale one does nothing)
//   Settings       TweenSettings, SequenceSettings, Punch, Shake, Jump
//   Set-up         Tweens::Init, Reset, Step
//   Position       Move, MoveX/Y/Z, MoveLocal, MoveLocalX/Y/Z
//   Rotation       Rotate, RotateLocal (to an angle the shortest way, or by any angle)
//   Scale          Scale (vector or uniform)
//   Effects        PunchScale, PunchPosition, ShakeRotation, ShakePosition, Jump, JumpLocal
//   Colour, sound  Tint, Fade, Pitch, Volume (templates over the component type)
//   Values         Value (a float in place, or a getter and a setter)
//   Sequences      Tweens::NewSequence, then Sequence::Then/With/At/Wait/WaitAt/Call/CallAt
//   Control        KillTweensOf, IsTweening, activeCount; Tween::Kill/Complete/Pause/Play
//
// How values move. A tween reads where its target is when it starts (after its delay, or when
// its sequence reaches it) and moves from there to the value given. With `relative` the value
// is a change added to that start ("by"). With `from` the value names where the tween starts
// instead, and the target is put there at once, when the tween is made: From::Offset starts at
// the current value plus the value given, From::Value at the value itself; both then travel
// back to where the target stood when the tween was made. An object whose part of a sequence
// starts late therefore waits at the offset place until then.
//
// Time. Tweens advance once per frame at the engine's tween step with game time
// (Time::deltaTime), or with real time when `unscaled` is set. A tween made during the step
// (by a callback) first moves in the next one. A tween whose target has been destroyed is
// dropped silently at its next step; targets are weak references. Main thread only.
//
// Order. Of two tweens of the same kind on one value, the one made later writes last and wins,
// so a drag's newest move overrides the one before it. Callbacks run in time order; callbacks
// at the same time of a sequence run in the order they were added.
//
// Example: a backpack that rises from 5 below its place at 0.2 s, a pickaxe that spins ten
// turns, and a call at the end.
//   Tweens::NewSequence()
//       .At(0.2f, Tweens::MoveLocalY(backPack, -5, 0.4f, {.ease = Ease::OutBack, .from = From::Offset}))
//       .At(0.2f, Tweens::RotateLocal(pikeAxe, {0, 0, 3600}, 1.0f, {.ease = Ease::Linear, .relative = true}))
//       .CallAt(1.2f, [this] { OnLanded(); });
//
// Storage. Tweens live in pooled arrays; after the pools have grown once, making, stepping and
// sequencing tweens does not allocate. Callbacks up to 48 bytes of captures are stored inline.
#pragma once
#include <concepts>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/SmallFunction.h"

namespace engine {

class Transform;

using TweenCallback = SmallFunction<void()>;
using FloatGetter = SmallFunction<float()>;
using FloatSetter = SmallFunction<void(float)>;

// --- Settings ---
enum class LoopMode : std::uint8_t {
    Restart,  // each pass starts again from the start value
    Yoyo,     // every other pass runs backwards, so an even number of passes ends at the start
};

enum class From : std::uint8_t {
    None,    // the value is the end (or, with relative, the change)
    Offset,  // the value is an offset from the current value; starts there at once
    Value,   // the value is where it starts; starts there at once
};

struct TweenSettings {
    Ease ease = Ease::Default;              // Default: out-quad; linear for punch and shake
    float delay = 0;                        // seconds before it starts; inside a sequence, after its place
    int loops = 1;                          // passes; -1 runs without end (counts as 1 inside a sequence)
    LoopMode loopMode = LoopMode::Restart;  // how a new pass begins
    bool relative = false;                  // the value is a change from the start ("by")
    From from = From::None;                 // the value names the start instead of the end
    bool unscaled = false;                  // real time: keeps running while game time is paused
    const Object* owner = nullptr;          // value tweens: dropped with this object, found by KillTweensOf
};

struct SequenceSettings {
    float delay = 0;                        // seconds before it starts
    int loops = 1;                          // passes; -1 runs without end
    LoopMode loopMode = LoopMode::Restart;  // how a new pass begins
    bool unscaled = false;                  // real time
};

// Punch: out towards start + amount and back, swinging `vibrato` times, ending at the start.
struct Punch {
    Vector3 amount;          // the furthest offset of the first swing
    int vibrato = 10;        // swings over the whole tween
    float elasticity = 1;    // 0..1: how far the backswings go past the start, as a share of the swing
};

// Shake: random swings around the start, ending at the start.
struct Shake {
    Vector3 strength{1, 1, 1};  // largest offset on each axis (degrees for rotation)
    int vibrato = 10;           // swings per second
    float randomness = 90;      // 0..180: how far each swing's direction may stray from the opposite of the last
    bool fadeOut = true;        // swings shrink towards the end
};

// Jump: to a point along a straight line, hopping `jumps` times up by `power` (world or local y).
struct Jump {
    Vector3 end;       // where it lands (a change from the start with relative)
    float power = 1;   // height of each hop
    int jumps = 1;     // number of hops
};

// --- Handles ---
class Tween {
public:
    Tween() = default;
    Tween(std::uint32_t i, std::uint32_t g) : index(i), generation(g) {}

    bool active() const;                          // not finished, killed or dropped
    bool playing() const;                         // active, started and not paused
    float elapsed() const;                        // seconds since it started (0 during its delay)
    float duration() const;                       // seconds of all its passes (one pass if endless)

    Tween OnBegin(TweenCallback fn) const;        // when it starts (once, or each pass of its sequence)
    Tween OnStep(TweenCallback fn) const;         // after each step that moved it
    Tween OnFinish(TweenCallback fn) const;       // when it completes (not when killed)

    void Kill() const;                            // stops where it is; no finish callback
    void Complete() const;                        // jumps to the end, runs the finish callback, ends
    void Pause() const;                           // keeps it where it is until Play
    void Play() const;                            // resumes a paused tween

    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const Tween&) const = default;
};

// A timeline of tweens, callbacks and waits. Times are seconds from the sequence's start; a
// tween placed in a sequence is driven by it and no longer runs by itself (its delay shifts its
// place; endless loops count as one pass). Fill a sequence before its first step and before
// placing it in another. Only parts whose stretch of time is being crossed are touched, so a
// part that has ended no longer holds its object. A restarting loop puts every part back to its
// start; on the way back of a yoyo pass the callbacks run again as they are crossed.
class Sequence : public Tween {
public:
    Sequence() = default;

    Sequence Then(Tween t) const;                     // append after everything so far
    Sequence With(Tween t) const;                     // at the same time as the last one added
    Sequence At(float time, Tween t) const;           // insert at a time
    Sequence Wait(float seconds) const;               // append an empty stretch
    Sequence WaitAt(float time, float seconds) const; // insert an empty stretch: lasts at least until time + seconds
    Sequence Call(TweenCallback fn) const;            // append a callback
    Sequence CallAt(float time, TweenCallback fn) const;  // insert a callback at a time
    float length() const;                             // seconds of one pass

    Sequence OnBegin(TweenCallback fn) const { Tween::OnBegin(std::move(fn)); return *this; }
    Sequence OnStep(TweenCallback fn) const { Tween::OnStep(std::move(fn)); return *this; }
    Sequence OnFinish(TweenCallback fn) const { Tween::OnFinish(std::move(fn)); return *this; }
};

// --- Component accessors the colour and sound tweens rely on ---
template <typename T>
concept ColorTarget = std::derived_from<T, Object> && requires(T& t, Color c) {
    { t.color() } -> std::convertible_to<Color>;
    t.SetColor(c);
};
template <typename T>
concept AlphaTarget = std::derived_from<T, Object> && requires(T& t, float a) {
    { t.alpha() } -> std::convertible_to<float>;
    t.SetAlpha(a);
};
template <typename T>
concept PitchTarget = std::derived_from<T, Object> && requires(T& t, float p) {
    { t.pitch() } -> std::convertible_to<float>;
    t.SetPitch(p);
};
template <typename T>
concept VolumeTarget = std::derived_from<T, Object> && requires(T& t, float v) {
    { t.volume() } -> std::convertible_to<float>;
    t.SetVolume(v);
};

namespace tween_detail {
// How a channel tween reads and writes up to four floats of its target.
struct ChannelOps {
    void (*read)(void* target, float* out);
    void (*write)(void* target, const float* in, std::uint8_t mask);  // only the masked components
    std::uint8_t count;  // components in use
    bool angles;         // degrees: "to" goes the shortest way
};
Tween MakeChannel(const Object* live, void* target, const ChannelOps* ops, std::uint8_t mask,
                  const float* value, float duration, const TweenSettings& s);

template <typename T>
struct ColorOps {
    static void Read(void* p, float* o) {
        const Color c = static_cast<T*>(p)->color();
        o[0] = c.r; o[1] = c.g; o[2] = c.b; o[3] = c.a;
    }
    static void Write(void* p, const float* in, std::uint8_t mask) {
        T* t = static_cast<T*>(p);
        Color c = mask == 0xF ? Color{} : t->color();
        if (mask & 1) c.r = in[0];
        if (mask & 2) c.g = in[1];
        if (mask & 4) c.b = in[2];
        if (mask & 8) c.a = in[3];
        t->SetColor(c);
    }
    static inline const ChannelOps ops{&Read, &Write, 4, false};
};
// One float of a component, read and written through its accessors.
#define DM_TWEEN_FLOAT_OPS(Name, get, set)                                                   \
    template <typename T>                                                                    \
    struct Name {                                                                            \
        static void Read(void* p, float* o) { o[0] = static_cast<T*>(p)->get(); }            \
        static void Write(void* p, const float* in, std::uint8_t) { static_cast<T*>(p)->set(in[0]); } \
        static inline const ChannelOps ops{&Read, &Write, 1, false};                         \
    };
DM_TWEEN_FLOAT_OPS(AlphaOps, alpha, SetAlpha)
DM_TWEEN_FLOAT_OPS(PitchOps, pitch, SetPitch)
DM_TWEEN_FLOAT_OPS(VolumeOps, volume, SetVolume)
#undef DM_TWEEN_FLOAT_OPS

template <typename T>
Tween MakeFloat(T* target, const ChannelOps* ops, float value, float duration, const TweenSettings& s) {
    const float v[4] = {value, 0, 0, 0};
    return MakeChannel(target, target, ops, 1, v, duration, s);
}
}  // namespace tween_detail

class Tweens {
public:
    // --- Set-up ---
    static void Init();                              // joins the engine's tween step once; later calls do nothing
    static void Reset();                             // drops every tween without callbacks (fresh worlds, tests)
    static void Step(float deltaTime, float unscaledDeltaTime);  // one step by hand (the frame hook calls this)

    // --- Position (world, or local to the parent) ---
    static Tween Move(Transform* t, Vector3 to, float duration, const TweenSettings& s = {});        // world position
    static Tween MoveX(Transform* t, float to, float duration, const TweenSettings& s = {});         // world x only
    static Tween MoveY(Transform* t, float to, float duration, const TweenSettings& s = {});         // world y only
    static Tween MoveZ(Transform* t, float to, float duration, const TweenSettings& s = {});         // world z only
    static Tween MoveLocal(Transform* t, Vector3 to, float duration, const TweenSettings& s = {});   // local position
    static Tween MoveLocalX(Transform* t, float to, float duration, const TweenSettings& s = {});    // local x only
    static Tween MoveLocalY(Transform* t, float to, float duration, const TweenSettings& s = {});    // local y only
    static Tween MoveLocalZ(Transform* t, float to, float duration, const TweenSettings& s = {});    // local z only

    // --- Rotation (Euler degrees; "to" goes the shortest way, relative turns by any angle) ---
    static Tween Rotate(Transform* t, Vector3 euler, float duration, const TweenSettings& s = {});      // world
    static Tween RotateLocal(Transform* t, Vector3 euler, float duration, const TweenSettings& s = {}); // local; by 3600 = ten turns

    // --- Scale (local) ---
    static Tween Scale(Transform* t, Vector3 to, float duration, const TweenSettings& s = {});       // per axis
    static Tween Scale(Transform* t, float uniform, float duration, const TweenSettings& s = {});    // all three axes

    // --- Effects (start values read when they start; punch and shake end exactly there) ---
    static Tween PunchScale(Transform* t, const Punch& p, float duration, const TweenSettings& s = {});    // local scale
    static Tween PunchPosition(Transform* t, const Punch& p, float duration, const TweenSettings& s = {}); // local position
    static Tween ShakeRotation(Transform* t, const Shake& k, float duration, const TweenSettings& s = {}); // local Euler angles
    static Tween ShakePosition(Transform* t, const Shake& k, float duration, const TweenSettings& s = {}); // local position
    static Tween Jump(Transform* t, const engine::Jump& j, float duration, const TweenSettings& s = {});    // world; lands on j.end
    static Tween JumpLocal(Transform* t, const engine::Jump& j, float duration, const TweenSettings& s = {}); // local; lands on j.end

    // --- Colour and alpha (sprites, images, texts: color(); canvas groups: alpha()) ---
    // Tint: all four channels. Fade: alpha only, red, green and blue kept.
    template <ColorTarget T>
    static Tween Tint(T* target, Color to, float duration, const TweenSettings& s = {}) {
        const float v[4] = {to.r, to.g, to.b, to.a};
        return tween_detail::MakeChannel(target, target, &tween_detail::ColorOps<T>::ops, 0xF, v, duration, s);
    }
    template <ColorTarget T>
        requires(!AlphaTarget<T>)
    static Tween Fade(T* target, float alpha, float duration, const TweenSettings& s = {}) {
        const float v[4] = {0, 0, 0, alpha};
        return tween_detail::MakeChannel(target, target, &tween_detail::ColorOps<T>::ops, 0x8, v, duration, s);
    }
    template <AlphaTarget T>
    static Tween Fade(T* target, float alpha, float duration, const TweenSettings& s = {}) {
        return tween_detail::MakeFloat(target, &tween_detail::AlphaOps<T>::ops, alpha, duration, s);
    }

    // --- Sound (audio sources) ---
    template <PitchTarget T>
    static Tween Pitch(T* target, float to, float duration, const TweenSettings& s = {}) {
        return tween_detail::MakeFloat(target, &tween_detail::PitchOps<T>::ops, to, duration, s);
    }
    template <VolumeTarget T>
    static Tween Volume(T* target, float to, float duration, const TweenSettings& s = {}) {
        return tween_detail::MakeFloat(target, &tween_detail::VolumeOps<T>::ops, to, duration, s);
    }

    // --- Plain values (set s.owner when the value lives in an object, so it dies with it) ---
    static Tween Value(float& value, float to, float duration, const TweenSettings& s = {});  // a float in place
    static Tween Value(FloatGetter get, FloatSetter set, float to, float duration,
                       const TweenSettings& s = {});                                          // through accessors

    // --- Sequences ---
    static Sequence NewSequence(const SequenceSettings& s = {});  // empty; fill it before its first step

    // --- Control ---
    // Kills every tween whose target (or owner) is `target` or, for a game object, one of its
    // components, including tweens inside sequences. With complete, each jumps to its end and
    // runs its finish callback first. Returns how many were killed.
    static int KillTweensOf(const Object* target, bool complete = false);
    static bool IsTweening(const Object* target);    // any active tween on it (as above)
    static int activeCount();                        // active tweens and sequences
};

}  // namespace engine
