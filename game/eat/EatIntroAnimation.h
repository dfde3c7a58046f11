// The feeding scene's entry: the scenery rises into place piece by piece, the guide arrives and
// the foods pop in one after another, each a little later than the last.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"

class Tiny;

class EatIntroAnimation : public engine::Component {
public:
    float StartDelay = 0.2f;
    engine::Ref<engine::Transform> Ground;
    engine::Ref<engine::Transform> Sky;
    engine::Ref<engine::Transform> Fence;
    engine::Ref<Tiny> _Tiny;
    engine::Ref<engine::Transform> Base;
    std::vector<engine::Ref<engine::Transform>> FoodOptions;  // in the order they pop in
    std::shared_ptr<engine::AudioClip> _swordClip;
    std::shared_ptr<engine::AudioClip> _PopClip;
    engine::Ref<engine::AudioSource> _AudioSource;

    void StartAnimation();
    // Seconds after StartDelay at which food i starts to pop in.
    static float PopStart(int i) { return 1.6f + 0.05f * static_cast<float>(i * (i + 1)); }

protected:
    void Start() override { StartAnimation(); }
};
