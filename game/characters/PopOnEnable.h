// Art motion for panels that appear mid-scene: each time the object is enabled it grows from
// nothing with a little overshoot, so a card or badge arrives instead of blinking in.
#pragma once
#include "engine/core/Core.h"

class PopOnEnable : public engine::Component {
public:
    float duration = 0.45f;  // seconds, game time
    float delay = 0;         // seconds before it grows

protected:
    void OnEnable() override;
};
