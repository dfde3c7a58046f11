// Keeps the overlay's panel inside the screen's safe area (notches, rounded corners), checked
// every frame so a rotation or a resize is followed at once.
#pragma once
#include "engine/core/Core.h"
#include "engine/ui/RectTransform.h"

namespace Quorvel {

class SafeAreaResizer : public engine::Component {
public:
    engine::Ref<engine::RectTransform> Panel;  // found on the same object when created
    engine::Rect LastSafeArea;                 // pixels; all 0 at creation

    void Refresh();
    void ApplySafeArea(engine::Rect r);

protected:
    void Awake() override;
    bool WantsUpdate() const override { return true; }
    void Update() override { Refresh(); }
};

}  // namespace Quorvel
