// Draws a frame: every camera by depth (its sorted renderers and the canvases that use it),
// then the screen-overlay canvases by sorting order. Platforms call Render from the draw stage.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Renderer;

namespace engine {

class Camera;
class DrawList;
class Renderer;
struct PixelRect;

// Pixels a renderer's next draw is sure to overwrite with opaque colour, whatever lies under
// them: the pictures drawn before it there are left out (software renderer).
struct Occluder {
    const Renderer* renderer;
    int rect;   // index into the rectangles the query was handed
};
// Adds the occluders seen by `camera`, in screen pixels of `list`'s current view.
using OccluderQuery = void (*)(const Camera* camera, const DrawList& list, std::vector<Occluder>& out,
                               std::vector<PixelRect>& rects);

// Something drawn in the frame that is not a world renderer (a UI canvas): sorted with the
// renderers of its camera by layer, order and depth, or drawn in the screen pass after them.
struct RenderItem {
    int layer = 0;            // sorting layer value
    int order = 0;            // order in layer (screen pass: the only key besides seq)
    float z = 0;              // world depth; farther first
    std::uint64_t seq = 0;    // ties go by it
    void* object = nullptr;
    void (*draw)(void* object, DrawList& list) = nullptr;
};

// A kind of item that joins the frame. `prepare` runs once before drawing (layout); `gather`
// adds the items seen by `camera`, or with a null camera the screen pass's items.
struct RenderSource {
    void (*prepare)() = nullptr;
    void (*gather)(const Camera* camera, std::vector<RenderItem>& out) = nullptr;
};

struct RenderStats {
    int drawCalls = 0;     // device geometry calls in the last frame
    int renderers = 0;     // world renderers drawn
    int triangles = 0;
    double coveredPixels = 0;   // screen pixels drawn, overdraw included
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
    static int AddOverlay(std::function<void(DrawList&)> fn);
    static void RemoveOverlay(int token);
    // Items other folders draw (canvases); kept by the current engine context.
    static void AddSource(RenderSource source);
    // Kinds of renderer that can tell where they cover the screen opaquely; kept like sources.
    static void AddOccluders(OccluderQuery query);
    // On by default; off draws everything, for comparing the two.
    static void SetSkipHidden(bool on);
};

}  // namespace engine
