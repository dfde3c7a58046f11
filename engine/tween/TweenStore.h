// Storage behind the tween handles (internal to engine/tween).
//
// Each kind of tween lives in its own lane: dense arrays of hot timing data and of the kind's
// payload, so the per-frame loop over plain float tweens is a tight walk over small records.
// Handles name a slot (index + generation); a slot points at its lane and dense position.
// Callbacks, value accessors and sequence items sit in chunked pools whose entries never
// move, so a callback that makes new tweens while it runs cannot pull the ground from under
// itself. Killed tweens are only marked; they leave the lanes at the end of the step.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine::tween_detail {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

enum TimingFlag : std::uint16_t {
    kRunning = 1,     // started: start values captured, begin callback fired
    kOwned = 2,       // driven by a sequence, not by the step loop
    kDead = 4,        // killed; leaves the lane at the next flush
    kPaused = 8,
    kUnscaled = 16,   // real time
    kSlow = 32,       // needs the general path every step (step callback, owner check)
    kCaptured = 64,   // start values known (read at start, or set at once by a "from" tween)
    kRelative = 128,  // the value is a change from the start
    kHasBegin = 256,  // a begin callback waits
};

struct Timing {
    float elapsed;      // seconds since start; negative while the delay runs
    float duration;     // one pass
    float invDuration;  // 0 for an instant tween
    Ease ease;
    std::uint8_t pad;
    std::uint16_t flags;
};

enum class LaneId : std::uint8_t { Float, Channel, Effect, Sequence };

struct FloatPayload {
    float* ptr;
    float from, to;
};

struct ChannelPayload {
    Ref<Object> live;
    void* target;
    const ChannelOps* ops;
    float from[4];
    float to[4];
    std::uint8_t mask;
    bool needsLive;
};

enum class EffectKind : std::uint8_t { PunchScale, PunchPosition, ShakeRotation, ShakePosition, Jump, JumpLocal };

struct EffectPayload {
    Ref<Transform> target;
    EffectKind kind;
    bool fade;
    int count;        // punch: swings; shake: points along the path; jump: hops
    float param;      // punch: elasticity; shake: randomness (degrees); jump: power
    std::uint32_t seed;
    Vector3 start;
    Vector3 amount;   // punch: amount; shake: strength; jump: end
};

struct SequencePayload {
    std::uint32_t head, tail;  // items sorted by start time
    float length;              // one pass
    float lastStart;           // where With() places the next item
    int pass;                  // current pass
    float childTime;           // sequence time reached in this pass; -1 before the first evaluation
};

template <typename P>
struct Lane {
    std::vector<Timing> timing;
    std::vector<P> payload;
    std::vector<std::uint32_t> slot;
    std::size_t dead = 0;
};

struct Slot {
    std::uint32_t generation = 1;
    std::uint32_t dense = 0;
    LaneId lane = LaneId::Float;
    bool alive = false;
    From from = From::None;
    LoopMode loopMode = LoopMode::Restart;
    int loops = 1;
    float delay = 0;
    std::uint32_t callbacks = kNone;
    std::uint32_t accessor = kNone;
    std::uint32_t parent = kNone;  // owning sequence's slot
    Ref<Object> link;              // target or owner: liveness and KillTweensOf
    bool hasLink = false;
};

struct Callbacks {
    TweenCallback begin, step, finish;
};

struct Accessor {
    FloatGetter get;
    FloatSetter set;
};

enum class ItemKind : std::uint8_t { Tween, Call };

struct SequenceItem {
    float start = 0;
    float length = 0;
    std::uint32_t prev = kNone, next = kNone;
    ItemKind kind = ItemKind::Tween;
    Tween child;
    TweenCallback fn;
};

// Fixed-size chunks that never move once allocated; freed entries are reused.
template <typename T, std::size_t ChunkSize = 256>
class ChunkPool {
public:
    std::uint32_t Acquire() {
        if (!free_.empty()) {
            std::uint32_t i = free_.back();
            free_.pop_back();
            return i;
        }
        if (count_ == chunks_.size() * ChunkSize) chunks_.push_back(std::make_unique<T[]>(ChunkSize));
        return static_cast<std::uint32_t>(count_++);
    }
    void Release(std::uint32_t i) {
        (*this)[i] = T{};
        free_.push_back(i);
    }
    T& operator[](std::uint32_t i) { return chunks_[i / ChunkSize][i % ChunkSize]; }
    void Clear() {
        for (std::size_t i = 0; i < count_; ++i) (*this)[static_cast<std::uint32_t>(i)] = T{};
        free_.clear();
        count_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
};

struct Store {
    Lane<FloatPayload> floats;
    Lane<ChannelPayload> channels;
    Lane<EffectPayload> effects;
    Lane<SequencePayload> sequences;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    ChunkPool<Callbacks> callbacks;
    ChunkPool<Accessor> accessors;
    ChunkPool<SequenceItem> items;
    std::vector<std::uint32_t> scratch;  // KillTweensOf's matches
    int busy = 0;                        // inside a step or a callback-running call: no flush
    int active = 0;
    int hookToken = 0;
};

Store& S();

// --- Slots ---
bool Valid(Tween t);                       // the handle names a live tween
Timing& TimingOf(std::uint32_t slot);
std::uint32_t NewSlot(LaneId lane, const TweenSettings& s, float duration, Ease resolvedEase);
void KillSlot(std::uint32_t slot);        // marks dead, kills a sequence's children; no callbacks
void CompleteSlot(std::uint32_t slot);    // to the end, finish callback, dead
void Flush();                             // removes dead entries when nothing is running

// --- Running ---
void Begin(std::uint32_t slot);                          // capture if needed, begin callback
bool SampleSimple(std::uint32_t slot, float t);          // a non-sequence at time t since its start; true when at the end
void FireBegin(std::uint32_t slot);
void FireStep(std::uint32_t slot);
void FireFinish(std::uint32_t slot);
float TotalDuration(std::uint32_t slot);                 // all passes; one pass when endless

// --- Sequences (Sequence.cpp) ---
bool SequenceGoto(std::uint32_t slot, float t);          // to time t since its start; true when at the end
void SequenceFinishPass(std::uint32_t slot);             // to the end of the current pass
void StepSequences(std::size_t count, float dt, float udt);  // the first count sequences
void ReleaseItems(std::uint32_t seqSlot);
void KillChildren(std::uint32_t seqSlot);

}  // namespace engine::tween_detail
