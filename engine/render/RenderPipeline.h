// Draws a frame: every camera by depth (its sorted renderers and the canvases that use it),
// then the screen-overlay canvases by sorting order. Platforms call Render from the draw stage.
#pragma once
#include <cstdint>
#include <functional>

struct SDL_Renderer;

namespace engine {

struct RenderStats {
    int drawCalls = 0;     // device geometry calls in the last frame
    int renderers = 0;     // world renderers drawn
    int triangles = 0;
};

class RenderPipeline {
public:
    static void Render(SDL_Renderer* renderer, int width, int height);
    static const RenderStats& lastStats();
    // A device is the renderer textures are uploaded to; a new one invalidates the uploads.
    static std::uint64_t BeginDevice(SDL_Renderer* renderer);
    static void EndDevice(SDL_Renderer* renderer);
    static std::uint64_t currentDevice();
    static SDL_Renderer* currentRenderer();
    // Extra drawing after everything else (debug readouts), in screen pixels, origin bottom-left.
    static int AddOverlay(std::function<void(class DrawList&)> fn);
    static void RemoveOverlay(int token);
};

}  // namespace engine
