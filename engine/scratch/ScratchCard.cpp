#include "engine/scratch/ScratchCard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::vector<ScratchCard*>& Registry() {
    static std::vector<ScratchCard*> cards;
    return cards;
}
}  // namespace

void ScratchCard::Awake() { EnsureMask(); }
void ScratchCard::OnEnable() { ScratchInput::Register(this); }
void ScratchCard::OnDisable() {
    ScratchInput::Unregister(this);
    lastSample_.clear();
}

// Settings may change after the component was added (a builder sets them afterwards); a mask
// of the wrong size is rebuilt, covered.
void ScratchCard::EnsureMask() {
    const float w = std::max(size.x, 0.0f) * texelsPerUnit;
    const float h = std::max(size.y, 0.0f) * texelsPerUnit;
    // Caps keep a mistyped size from taking the machine's memory.
    const int mw = std::clamp(static_cast<int>(std::lround(w)), 1, 8192);
    const int mh = std::clamp(static_cast<int>(std::lround(h)), 1, 8192);
    if (hasMask_ && mask_.width() == mw && mask_.height() == mh) return;
    mask_ = ScratchMask(mw, mh);
    hasMask_ = true;
}

ScratchMask& ScratchCard::mask() {
    EnsureMask();
    return mask_;
}

float ScratchCard::progress() { return mask().erasedFraction(); }

int ScratchCard::Recount() { return mask().Recount(); }

void ScratchCard::Report(int before) {
    if (mask_.erasedCount() != before) onProgress.Raise(mask_.erasedFraction());
}

void ScratchCard::Fill() {
    int before = mask().erasedCount();
    mask_.Fill();
    Report(before);
}

void ScratchCard::Reset() {
    int before = mask().erasedCount();
    mask_.Reset();
    lastSample_.clear();
    Report(before);
}

Vector2 ScratchCard::WorldToMask(Vector2 world) const {
    Vector3 local = transform()->InverseTransformPoint(Vector3(world.x, world.y, 0));
    const float sx = size.x > 0 ? static_cast<float>(mask_.width()) / size.x : 0;
    const float sy = size.y > 0 ? static_cast<float>(mask_.height()) / size.y : 0;
    return {(local.x + size.x * 0.5f) * sx, (size.y * 0.5f - local.y) * sy};
}

float ScratchCard::BrushInTexels() const {
    // A scaled card still scratches a brush of the same size on screen.
    Vector3 s = transform()->lossyScale();
    float scale = (std::fabs(s.x) + std::fabs(s.y)) * 0.5f;
    if (scale < 1e-4f) return 0;
    const float perUnit = size.x > 0 ? static_cast<float>(mask_.width()) / size.x : 0;
    return brushRadius / scale * perUnit;
}

void ScratchCard::Erase(Vector2 a, Vector2 b) {
    int before = mask_.erasedCount();
    mask_.Stroke(a, b, BrushInTexels());
    Report(before);
}

void ScratchCard::BeginStroke(int pointer, Vector2 world) {
    EnsureMask();
    Vector2 p = WorldToMask(world);
    lastSample_[pointer] = p;
    Erase(p, p);
}

void ScratchCard::StrokeTo(int pointer, Vector2 world) {
    EnsureMask();
    Vector2 p = WorldToMask(world);
    auto it = lastSample_.find(pointer);
    Vector2 from = it == lastSample_.end() ? p : it->second;
    lastSample_[pointer] = p;
    Erase(from, p);
}

void ScratchCard::EndStroke(int pointer) { lastSample_.erase(pointer); }

// --- ScratchInput ---

const std::vector<ScratchCard*>& ScratchInput::cards() { return Registry(); }

void ScratchInput::Register(ScratchCard* c) {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
}

void ScratchInput::Unregister(ScratchCard* c) { std::erase(Registry(), c); }

namespace {
// A progress handler may disable or destroy cards (a bone flies away), so walk a checked copy.
template <typename F> void ForEachCard(F&& f) {
    std::vector<Ref<ScratchCard>> snapshot(Registry().begin(), Registry().end());
    for (auto& ref : snapshot) {
        ScratchCard* c = ref.get();
        if (!c || !c->isActiveAndEnabled() || !c->scratchable) continue;
        f(c);
    }
}
}  // namespace

void ScratchInput::PointerDown(int pointer, Vector2 world) {
    ForEachCard([&](ScratchCard* c) { c->BeginStroke(pointer, world); });
}

void ScratchInput::PointerMove(int pointer, Vector2 world) {
    ForEachCard([&](ScratchCard* c) { c->StrokeTo(pointer, world); });
}

void ScratchInput::PointerUp(int pointer) {
    for (ScratchCard* c : Registry()) c->EndStroke(pointer);
}

}  // namespace engine
