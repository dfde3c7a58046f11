// Starts the tweening library with its default settings when the first scene runs.
#pragma once
#include "engine/core/Core.h"

class DoTweenInit : public engine::Component {
protected:
    void Start() override;
};
