// Holds the museum's tween animation, made by the museum scene; it has no behaviour of its own.
#pragma once
#include "engine/core/Core.h"
#include "engine/tween/Tween.h"

class Transition : public engine::Component {
public:
    engine::Sequence museumAnimation;
};
