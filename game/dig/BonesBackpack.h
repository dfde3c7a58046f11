// The backpack of the dig: where uncovered bones fly to, and a hook for the scene's effects.
#pragma once
#include "engine/core/Core.h"

class BonesBackpack : public engine::Component {
public:
    engine::Ref<engine::Transform> bonesTarget;  // the point the bones fly to
    engine::Event<> boneInBackPack;              // each landing; may have no listeners

    void BoneInBackPack();  // a bone has landed
};
