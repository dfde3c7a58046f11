// Renderer: the base of everything drawn in the world, sorted into one order by sorting layer,
// then order in layer, then distance from the camera (farther first), then creation order.
//
// Writing a custom renderer (skeleton puppets, scratch surfaces, ...):
//
//   class ScratchSurface : public engine::Renderer {
//   public:
//       engine::Bounds bounds() const override { ... }          // world-space box, for culling,
//                                                             // scripts and raycast sorting
//       void Render(engine::DrawList& list) override {
//           // Positions in world units; uv in the texture's own 0..1 space (top-left origin).
//           list.Triangles(texture_.get(), verts, vertexCount, indices, indexCount);
//       }
//   };
//
// - Render is called on the main thread once per camera that sees bounds(), in sorted order,
//   between the neighbours' submissions; triangles join the same batches as sprites.
// - A texture whose pixels change (an alpha mask erased by a finger) is made with
//   Texture::Create; write its pixels and call MarkDirty(x, y, w, h): the upload happens when
//   the texture is next drawn.
// - Colour tints go in the vertex colours; the list multiplies them by list.tint() itself
//   (canvas-group alpha for UI graphics, white in the world).
// - Mask interaction is applied by the list: the submitted triangles are clipped to the active
//   sprite masks, so custom renderers get masking for free.
// - To choose a raster size, list.pixelsPerUnit() gives screen pixels per world unit.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    // --- Sorting ---
    const std::string& sortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int sortingLayerID() const { return layerId_; }
    void SetSortingLayerID(int id);
    int sortingOrder() const { return order_; }
    void SetSortingOrder(int order) { order_ = order; }
    int sortingLayerValue() const;                          // position of its layer in the list

    // --- Masks ---
    SpriteMaskInteraction maskInteraction() const { return mask_; }
    void SetMaskInteraction(SpriteMaskInteraction m) { mask_ = m; }

    // --- Drawing ---
    virtual Bounds bounds() const = 0;                       // world space
    virtual void Render(DrawList& list) = 0;                 // submit triangles, world units
    bool isVisible() const { return visible_; }              // drawn by some camera last frame

    // Every renderer that exists (the pipeline filters by isActiveAndEnabled).
    static const std::vector<Renderer*>& All();
    // Strict "a draws before b" in the global order (exposed for tests and raycast sorting).
    static bool DrawsBefore(const Renderer& a, const Renderer& b);
    std::uint64_t creationSequence() const { return sequence_; }

private:
    friend class RenderPipeline;
    int layerId_ = 0;
    int order_ = 0;
    SpriteMaskInteraction mask_ = SpriteMaskInteraction::None;
    bool visible_ = false;
    std::size_t registryIndex_ = 0;
    std::uint64_t sequence_ = 0;
};

}  // namespace engine
