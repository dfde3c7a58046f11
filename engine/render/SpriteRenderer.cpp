#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

Bounds SpriteRenderer::bounds() const {
    const Matrix4x4& m = transform()->localToWorldMatrix();
    if (!sprite_) return {m.translation(), {0, 0, 0}};
    return BoundsOfLocalRect(m, sprite_->localMin(), sprite_->localMax());
}

void SpriteRenderer::Render(DrawList& list) {
    if (!sprite_ || color_.a <= 0) return;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    if (sprite_->isSvg()) {
        Vector3 s = transform()->lossyScale();
        sprite_->RequestScreenScale(list.pixelsPerUnit() * std::max(std::fabs(s.x), std::fabs(s.y)));
    }
    list.SpriteQuad(*sprite_, m, color_, flipX_, flipY_);
}

}  // namespace engine
