// Physics2DRaycaster: put on a camera to let pointer events hit the world's 2D colliders seen by
// it. Disable it (SetEnabled(false)) and the world takes no pointer hits through that camera.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/EventSystem.h"

namespace engine {

class Physics2DRaycaster : public Component {
public:
    // Hits at a screen point, topmost first (renderer sorting, then nearest to the camera).
    void Raycast(Vector2 screen, std::vector<RaycastResult>& out) const;
};

}  // namespace engine
