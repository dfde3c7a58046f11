/*
 * Poses a puppet from shared, read-only data: local bone values and slot colours are reset to
 * rest, animations add weighted offsets, and a last pass turns the result into world matrices. The
 * order each frame is ResetPose, one or more Apply calls, then UpdateWorldTransform.
 */
#include "engine/anim/Skeleton.h"

namespace engine {

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Null data becomes an empty skeleton, so data_ can be dereferenced everywhere else.
    if (!data_) data_ = std::make_shared<SkeletonData>();
    bones_.resize(data_->bones.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        // Points into data_, which this skeleton keeps alive through its shared pointer.
        bones_[i].data = &data_->bones[i];
        bones_[i].parent = data_->bones[i].parent;
    }
    slots_.resize(data_->slots.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].data = &data_->slots[i];
        slots_[i].bone = data_->slots[i].bone;
    }
    SetSlotsToSetupColors();
    ResetPose();
    UpdateWorldTransform();
}

Slot* Skeleton::FindSlot(const std::string& name) {
    for (auto& s : slots_)
        if (s.data->name == name) return &s;
    return nullptr;
}

Bone* Skeleton::FindBone(const std::string& name) {
    for (auto& b : bones_)
        if (b.data->name == name) return &b;
    return nullptr;
}

void Skeleton::ResetPose() {
    for (auto& b : bones_) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
    // The rest alpha is the slot's own, the same base that Apply subtracts.
    for (auto& s : slots_) s.animColor = Color(1, 1, 1, s.data->alpha);
}

void Skeleton::SetSlotsToSetupColors() {
    for (auto& s : slots_) s.color = s.data->color;
}

void Skeleton::Apply(const Animation& a, float time, bool loop, float weight) {
    if (weight <= 0) return;
    float t = time;
    // An animation without duration is sampled at time 0, so nothing wraps by zero.
    if (a.duration > 0) t = loop ? Repeat(time, a.duration) : std::clamp(time, 0.0f, a.duration);
    else t = 0;
    for (const BoneTimeline& tl : a.bones) {
        Bone& b = bones_[tl.bone];
        const BoneData& bd = *b.data;
        if (!tl.rotate.empty()) b.rotation += SampleFloat(tl.rotate, t) * weight;
        if (!tl.translate.empty()) {
            Vector2 v = SampleVec2(tl.translate, t);
            b.x += v.x * weight;
            b.y += v.y * weight;
        }
        if (!tl.scale.empty()) {
            Vector2 s = SampleVec2(tl.scale, t);
            // Scale keys are factors of the setup scale: setup 2, key 1.5 and weight 0.5 add 2 *
            // 0.5 * 0.5 = 0.5.
            b.scaleX += bd.scaleX * (s.x - 1) * weight;
            b.scaleY += bd.scaleY * (s.y - 1) * weight;
        }
    }
    for (const SlotTimeline& tl : a.slots) {
        if (tl.color.empty()) continue;
        Slot& s = slots_[tl.slot];
        Color c = SampleColor(tl.color, t);
        s.animColor.r += (c.r - 1) * weight;
        s.animColor.g += (c.g - 1) * weight;
        s.animColor.b += (c.b - 1) * weight;
        // With rest alpha 1, a key of 0 at weight 0.5 leaves 0.5.
        s.animColor.a += (c.a - s.data->alpha) * weight;
    }
}

bool Skeleton::Apply(const std::string& animation, float time, bool loop, float weight) {
    const Animation* a = data_->FindAnimation(animation);
    if (!a) return false;
    Apply(*a, time, loop, weight);
    return true;
}

void Skeleton::UpdateWorldTransform() {
    // One pass suffices only if parents precede their children; a later parent would still hold
    // its previous matrix.
    for (auto& b : bones_) {
        Affine2 local = Affine2::TRS(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
        b.world = b.parent >= 0 ? bones_[b.parent].world * local : local;
    }
}

}  // namespace engine
