// Starts the tweening library with its default settings when the first scene runs.
#pragma once
#include "engine/core/Core.h"

class DoTweenInit : public engine::Component {
public:
    bool WantsUpdate() const override { return false; }

protected:
    void Start() override;
};
