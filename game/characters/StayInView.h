// Keeps an object centred on the main camera (x and y), so world-space effects that belong to
// a screen overlay, such as the celebration's confetti, start on screen wherever the camera is.
#pragma once
#include "engine/core/Core.h"

class StayInView : public engine::Component {
public:
    bool WantsLateUpdate() const override { return true; }

protected:
    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }

private:
    void Follow();
};
