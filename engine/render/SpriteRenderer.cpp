#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

Bounds SpriteRenderer::bounds() const {
    const Matrix4x4& m = transform()->localToWorldMatrix();
    if (!sprite_) return {m.translation(), {0, 0, 0}};
    Vector2 mn = sprite_->localMin(), mx = sprite_->localMax();
    Vector3 c[4] = {m.MultiplyPoint({mn.x, mn.y, 0}), m.MultiplyPoint({mx.x, mn.y, 0}), m.MultiplyPoint({mx.x, mx.y, 0}),
                    m.MultiplyPoint({mn.x, mx.y, 0})};
    Vector3 lo = c[0], hi = c[0];
    for (auto& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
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
