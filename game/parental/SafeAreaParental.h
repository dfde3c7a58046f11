// Keeps the parental panel inside the screen's safe area (notches, rounded corners), refitting
// it in the frame the safe area changes (rotation, a new window size).
#pragma once
#include "engine/core/Core.h"

namespace engine {
class RectTransform;
}

class SafeAreaParental : public engine::Component {
public:
    engine::Ref<engine::RectTransform> Panel;  // this object's rectangle
    engine::Rect LastSafeArea{0, 0, 0, 0};     // pixels; the one last applied
    bool ConformX = true;                      // fit horizontally
    bool ConformY = true;                      // fit vertically

    void Refresh();                            // applies the device's safe area when it changed
    void ApplySafeArea(engine::Rect r);

    bool WantsUpdate() const override { return true; }

protected:
    void Awake() override;
    void Update() override;
};
