// The UI's part of pointer hits: graphics of the root canvases under a screen point, topmost
// first (screen-overlay canvases above camera canvases). Installed with the event system the
// first time a canvas is made in a context, as a camera's Physics2DRaycaster serves the world.
#pragma once
#include <vector>

#include "engine/input/EventSystem.h"

namespace engine {

class GraphicRaycaster {
public:
    static void Install();                                     // once per context; later calls do nothing
    static void Raycast(Vector2 screen, std::vector<RaycastResult>& out);
};

}  // namespace engine
