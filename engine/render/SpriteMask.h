// SpriteMask: an area, given by a sprite's shape, that renderers with a mask interaction are
// drawn only inside of (or only outside of). The shape is the convex outline of the sprite's
// visible pixels, so concave art masks by its hull. The mask itself is not drawn.
//
// A mask affects every masked renderer unless its custom range is on; then only renderers whose
// sorting lies above the back layer/order and at or below the front layer/order.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteMask : public Component {
public:
    SpriteMask();
    ~SpriteMask() override;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

    // --- Custom range ---
    bool isCustomRangeActive = false;
    std::string frontSortingLayer = "Default";
    int frontSortingOrder = 0;
    std::string backSortingLayer = "Default";
    int backSortingOrder = 0;
    bool Affects(int layerValue, int order) const;

    // The mask's polygon in world space (empty when it has no sprite).
    std::vector<Vector2> WorldPolygon() const;

    static const std::vector<SpriteMask*>& All();

private:
    std::shared_ptr<Sprite> sprite_;
    std::size_t registryIndex_ = 0;
};

}  // namespace engine
