// Sequences: timelines of tweens, callbacks and waits, nested to any depth.
//
// A sequence moves through its own time and touches only the items whose stretch the move
// crosses, so a part that ended long ago does not hold its object in place afterwards. A tween
// reads its start values when the sequence first reaches it; "from" tweens have already put
// their object at the start when they were made.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenStore.h"

namespace engine::tween_detail {
namespace {

SequencePayload& Payload(std::uint32_t slot) { return S().sequences.payload[S().slots[slot].dense]; }

// A child at time t of its own (0 .. its length).
void EvaluateChild(Tween child, float t) {
    if (!Valid(child)) return;
    if (S().slots[child.index].lane == LaneId::Sequence) {
        SequenceGoto(child.index, t);
        ++S().busy;
        FireStep(child.index);
        --S().busy;
    } else {
        SampleSimple(child.index, t);
    }
}

void BeginChild(Tween child) {
    if (!Valid(child)) return;
    Timing& tm = TimingOf(child.index);
    if (!(tm.flags & kRunning)) {
        Begin(child.index);  // captures start values the first time
        return;
    }
    ++S().busy;
    FireBegin(child.index);
    --S().busy;
}

void FinishChild(Tween child) {
    if (!Valid(child)) return;
    ++S().busy;
    FireFinish(child.index);
    --S().busy;
}

// Forward from sequence time a to b (a < b; a is -1 before the first evaluation of a pass).
void Forward(std::uint32_t seq, float a, float b) {
    Store& st = S();
    const Tween self{seq, st.slots[seq].generation};
    for (std::uint32_t i = Payload(seq).head; i != kNone;) {
        SequenceItem& item = st.items[i];
        const std::uint32_t next = item.next;
        const float start = item.start, end = item.start + item.length;
        if (start > b) break;
        if (item.kind == ItemKind::Call) {
            if (start > a && item.fn) {
                ++st.busy;
                item.fn();
                --st.busy;
            }
        } else if (end > a) {
            const Tween child = item.child;
            if (start > a) BeginChild(child);
            EvaluateChild(child, std::min(b - start, item.length));
            if (end <= b) FinishChild(child);
        }
        if (!Valid(self)) return;
        i = next;
    }
}

void Backward(std::uint32_t seq, float a, float b, bool calls);

// Puts every part that has run back to its start, and the sequence at the start of its first
// pass, without running callbacks (a restarting loop of this sequence or of one around it).
void Rewind(std::uint32_t seq) {
    Backward(seq, Payload(seq).length + 1e-3f, 0, false);
    Payload(seq).pass = 0;
    Payload(seq).childTime = -1;
}

// Backward from sequence time a to b (b < a). Callbacks fire when crossed unless rewinding.
void Backward(std::uint32_t seq, float a, float b, bool calls) {
    Store& st = S();
    const Tween self{seq, st.slots[seq].generation};
    for (std::uint32_t i = Payload(seq).tail; i != kNone;) {
        SequenceItem& item = st.items[i];
        const std::uint32_t prev = item.prev;
        const float start = item.start, end = item.start + item.length;
        if (item.kind == ItemKind::Call) {
            if (calls && start >= b && start < a && item.fn) {
                ++st.busy;
                item.fn();
                --st.busy;
            }
        } else if (start < a && end >= b) {
            const Tween child = item.child;
            if (Valid(child) && (TimingOf(child.index).flags & kCaptured)) {
                if (!calls && st.slots[child.index].lane == LaneId::Sequence) Rewind(child.index);
                else EvaluateChild(child, std::clamp(b - start, 0.0f, item.length));
            }
        }
        if (!Valid(self)) return;
        i = prev;
    }
}

int Loops(std::uint32_t seq) {
    const Slot& s = S().slots[seq];
    return (s.loops < 0 && s.parent != kNone) ? 1 : s.loops;
}

// Moves within the current pass to local time `local` (0 .. length, in the pass's direction).
void MoveInPass(std::uint32_t seq, float local) {
    SequencePayload& p = Payload(seq);
    const bool back = S().slots[seq].loopMode == LoopMode::Yoyo && (p.pass & 1);
    const float c = back ? p.length - local : local;
    const float from = p.childTime;
    p.childTime = c;
    if (c > from) Forward(seq, from, c);
    else if (c < from) Backward(seq, from, c, true);
}

// Enters the next pass: a restarting sequence puts every part back to its start first.
void NextPass(std::uint32_t seq) {
    const int pass = Payload(seq).pass + 1;
    if (S().slots[seq].loopMode == LoopMode::Restart) Rewind(seq);
    Payload(seq).pass = pass;
}

void PreviousPass(std::uint32_t seq) {
    SequencePayload& p = Payload(seq);
    --p.pass;
    if (S().slots[seq].loopMode == LoopMode::Restart) p.childTime = p.length;
}

bool Insert(Sequence seq, float time, Tween child, TweenCallback fn, ItemKind kind) {
    Store& st = S();
    if (!Valid(seq) || st.slots[seq.index].lane != LaneId::Sequence) return false;
    if (TimingOf(seq.index).flags & kRunning) {
        Log::Warning("sequence already running: parts are added before its first step");
        return false;
    }
    if (st.slots[seq.index].parent != kNone) {
        // The outer sequence has already placed it with its length at that time.
        Log::Warning("sequence already placed in another: fill a sequence before placing it");
        return false;
    }
    float length = 0;
    if (kind == ItemKind::Tween) {
        if (!Valid(child)) return false;
        Slot& c = st.slots[child.index];
        if (c.parent != kNone || (TimingOf(child.index).flags & kRunning) || child.index == seq.index) {
            Log::Warning("tween already running or in a sequence: a tween joins one sequence, before it starts");
            return false;
        }
        for (std::uint32_t up = st.slots[seq.index].parent; up != kNone; up = st.slots[up].parent)
            if (up == child.index) {
                Log::Warning("sequence cannot contain itself");
                return false;
            }
        time += c.delay;
        length = TotalDuration(child.index);
        c.parent = seq.index;
        Timing& tm = TimingOf(child.index);
        tm.flags |= kOwned;
        tm.elapsed = 0;
    }
    time = std::max(0.0f, time);
    const std::uint32_t i = st.items.Acquire();
    SequenceItem& item = st.items[i];
    item.start = time;
    item.length = length;
    item.kind = kind;
    item.child = child;
    item.fn = std::move(fn);
    // Sorted by start; equal starts keep the order they were added in.
    SequencePayload& p = Payload(seq.index);
    std::uint32_t after = p.tail;
    while (after != kNone && st.items[after].start > time) after = st.items[after].prev;
    item.prev = after;
    item.next = after == kNone ? p.head : st.items[after].next;
    if (item.next != kNone) st.items[item.next].prev = i;
    else p.tail = i;
    if (after != kNone) st.items[after].next = i;
    else p.head = i;
    p.lastStart = time - (kind == ItemKind::Tween ? st.slots[child.index].delay : 0);
    p.length = std::max(p.length, time + length);
    Timing& stm = TimingOf(seq.index);
    stm.duration = p.length;
    stm.invDuration = p.length > 0 ? 1 / p.length : 0;
    return true;
}

void Extend(Sequence seq, float until) {
    if (!Valid(seq) || S().slots[seq.index].lane != LaneId::Sequence) return;
    if ((TimingOf(seq.index).flags & kRunning) || S().slots[seq.index].parent != kNone) {
        Log::Warning("sequence already running or placed in another: add waits before that");
        return;
    }
    SequencePayload& p = Payload(seq.index);
    p.length = std::max(p.length, until);
    Timing& tm = TimingOf(seq.index);
    tm.duration = p.length;
    tm.invDuration = p.length > 0 ? 1 / p.length : 0;
}

}  // namespace

bool SequenceGoto(std::uint32_t seq, float t) {
    const Tween self{seq, S().slots[seq].generation};
    const float len = Payload(seq).length;
    const int loops = Loops(seq);
    if (len <= 0) {
        // Only callbacks (or nothing): one instant pass.
        if (Payload(seq).childTime < 0) {
            Payload(seq).childTime = 0;
            Forward(seq, -1, 0);
        }
        return true;
    }
    t = std::max(0.0f, t);
    const bool finished = loops > 0 && t >= len * float(loops);
    const int pass = finished ? loops - 1 : int(std::floor(t / len));
    const float local = finished ? len : t - float(pass) * len;
    while (Valid(self) && Payload(seq).pass < pass) {
        MoveInPass(seq, len);
        if (Valid(self)) NextPass(seq);
    }
    while (Valid(self) && Payload(seq).pass > pass) {
        MoveInPass(seq, 0);
        if (Valid(self)) PreviousPass(seq);
    }
    if (Valid(self)) MoveInPass(seq, local);
    return finished;
}

void SequenceFinishPass(std::uint32_t seq) {
    if (Payload(seq).length > 0) MoveInPass(seq, Payload(seq).length);
    else SequenceGoto(seq, 0);
}

void StepSequences(std::size_t n, float dt, float udt) {
    Store& st = S();
    Lane<SequencePayload>& lane = st.sequences;
    for (std::size_t i = 0; i < n; ++i) {
        Timing& tm = lane.timing[i];
        const std::uint16_t f = tm.flags;
        if (f & (kOwned | kDead | kPaused)) continue;
        tm.elapsed += (f & kUnscaled) ? udt : dt;
        if (tm.elapsed < 0) continue;
        const std::uint32_t slot = lane.slot[i];
        const Tween self{slot, st.slots[slot].generation};
        if (!(f & kRunning)) {
            Begin(slot);
            if (!Valid(self)) continue;
        }
        // Endless sequences fold their clock back by whole pairs of passes, keeping the parity.
        SequencePayload& p = lane.payload[i];
        if (st.slots[slot].loops < 0 && p.length > 0 && p.pass >= 2 && lane.timing[i].elapsed >= 2 * p.length) {
            lane.timing[i].elapsed -= 2 * p.length;
            p.pass -= 2;
        }
        const bool finished = SequenceGoto(slot, lane.timing[i].elapsed);
        if (!Valid(self)) continue;
        ++st.busy;
        FireStep(slot);
        --st.busy;
        if (finished && Valid(self)) {
            KillSlot(slot);
            ++st.busy;
            FireFinish(slot);
            --st.busy;
        }
    }
}

void KillChildren(std::uint32_t seq) {
    Store& st = S();
    for (std::uint32_t i = Payload(seq).head; i != kNone; i = st.items[i].next) {
        const Tween child = st.items[i].child;
        if (st.items[i].kind == ItemKind::Tween && Valid(child)) KillSlot(child.index);
    }
}

void ReleaseItems(std::uint32_t seq) {
    Store& st = S();
    SequencePayload& p = Payload(seq);
    for (std::uint32_t i = p.head; i != kNone;) {
        const std::uint32_t next = st.items[i].next;
        st.items.Release(i);
        i = next;
    }
    p.head = p.tail = kNone;
}

}  // namespace engine::tween_detail

namespace engine {

using namespace tween_detail;

Sequence Tweens::NewSequence(const SequenceSettings& set) {
    if (!S().hookToken) Init();
    Store& st = S();
    TweenSettings s;
    s.delay = set.delay;
    s.loops = set.loops;
    s.loopMode = set.loopMode;
    s.unscaled = set.unscaled;
    const std::uint32_t slot = NewSlot(LaneId::Sequence, s, 0, Ease::Linear);
    Timing tm{};
    tm.elapsed = -std::max(0.0f, set.delay);
    tm.ease = Ease::Linear;
    tm.flags = set.unscaled ? kUnscaled : 0;
    st.slots[slot].dense = static_cast<std::uint32_t>(st.sequences.timing.size());
    st.sequences.timing.push_back(tm);
    st.sequences.payload.push_back(SequencePayload{kNone, kNone, 0, 0, 0, -1});
    st.sequences.slot.push_back(slot);
    Sequence q;
    q.index = slot;
    q.generation = st.slots[slot].generation;
    return q;
}

Sequence Sequence::Then(Tween t) const {
    if (Valid(*this)) Insert(*this, S().sequences.payload[S().slots[index].dense].length, t, {}, ItemKind::Tween);
    return *this;
}
Sequence Sequence::With(Tween t) const {
    if (Valid(*this)) Insert(*this, S().sequences.payload[S().slots[index].dense].lastStart, t, {}, ItemKind::Tween);
    return *this;
}
Sequence Sequence::At(float time, Tween t) const {
    Insert(*this, time, t, {}, ItemKind::Tween);
    return *this;
}
Sequence Sequence::Wait(float seconds) const {
    if (Valid(*this)) Extend(*this, length() + std::max(0.0f, seconds));
    return *this;
}
Sequence Sequence::WaitAt(float time, float seconds) const {
    Extend(*this, std::max(0.0f, time) + std::max(0.0f, seconds));
    return *this;
}
Sequence Sequence::Call(TweenCallback fn) const {
    if (Valid(*this)) Insert(*this, length(), {}, std::move(fn), ItemKind::Call);
    return *this;
}
Sequence Sequence::CallAt(float time, TweenCallback fn) const {
    Insert(*this, time, {}, std::move(fn), ItemKind::Call);
    return *this;
}
float Sequence::length() const {
    if (!Valid(*this) || S().slots[index].lane != LaneId::Sequence) return 0;
    return S().sequences.payload[S().slots[index].dense].length;
}

}  // namespace engine
