// A live puppet: the pose of every bone, their world matrices and the slots' tints, built on
// shared SkeletonData. Animations are applied as weighted offsets from the setup pose, so
// several animations (a blend, a cross-fade) add up to one pose.
//
// Index
//   Bone, Slot        live pose of one bone, live tint of one slot
//   Skeleton          ResetPose, Apply (an animation at a time, with a weight), UpdateWorldTransform,
//                     FindSlot/FindBone, slots in draw order
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"

namespace engine {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose
    Affine2 world;                                              // skeleton space, after UpdateWorldTransform
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    Color color = Color::white();      // tint set by game code (painting); kept across animations
    Color animColor = Color::white();  // from slot colour keys (blinks); back to the rest value every pose
    Color FinalColor() const { return color * animColor; }
    const std::string& name() const { return data->name; }
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

    // --- Lookup ---
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    Slot* FindSlot(const std::string& name);    // null when missing
    Bone* FindBone(const std::string& name);

    // --- Posing ---
    void ResetPose();                            // bones to setup, animation colours to white; tints kept
    void SetSlotsToSetupColors();                // tints back to the file's colours
    // Adds `weight` times the animation's offset from the setup pose at `time` (seconds).
    // `loop` wraps time into the animation's duration, otherwise it is held at the end.
    void Apply(const Animation& animation, float time, bool loop, float weight = 1);
    bool Apply(const std::string& animation, float time, bool loop, float weight = 1);  // false when missing
    void UpdateWorldTransform();                 // bone world matrices from the local pose

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
};

}  // namespace engine
