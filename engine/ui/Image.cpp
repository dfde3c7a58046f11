#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::SetNativeSize() {
    if (!sprite_) return;
    rectTransform()->SetSize(sprite_->size() * 100.0f);
}

Rect Image::DrawnRect() const {
    Rect r = rectTransform()->rect();
    if (sprite_ && preserveAspect) {
        Vector2 sz = sprite_->size();
        if (sz.x > 0 && sz.y > 0) {
            float s = coverAspect ? std::max(r.width / sz.x, r.height / sz.y) : std::min(r.width / sz.x, r.height / sz.y);
            float w = sz.x * s, h = sz.y * s;
            r = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
        }
    }
    return r;
}

bool Image::HitsLocalPoint(Vector2 local) const {
    if (hitShape == HitShape::Rectangle) return Graphic::HitsLocalPoint(local);
    const Rect r = DrawnRect();
    if (!r.Contains(local) || r.width <= 0 || r.height <= 0) return false;
    const float nx = (local.x - r.x) / r.width, ny = (local.y - r.y) / r.height;  // 0..1 from the bottom left
    if (hitShape == HitShape::Circle) {
        const float dx = (nx - 0.5f) * r.width, dy = (ny - 0.5f) * r.height;
        const float radius = std::min(r.width, r.height) / 2;
        return dx * dx + dy * dy <= radius * radius;
    }
    // Alpha: the picture's pixel under the touch; a picture not rasterised yet answers by its rectangle.
    auto tex = sprite_ ? sprite_->texture() : nullptr;
    if (!tex || tex->isPlaceholder() || tex->width() <= 0 || tex->height() <= 0) return true;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    sprite_->uv(u0, v0, u1, v1);
    const float u = u0 + (u1 - u0) * nx, v = v0 + (v1 - v0) * (1 - ny);  // v grows downwards
    const int px = std::clamp(static_cast<int>(u * tex->width()), 0, tex->width() - 1);
    const int py = std::clamp(static_cast<int>(v * tex->height()), 0, tex->height() - 1);
    const float a = static_cast<float>(tex->GetPixel(px, py) >> 24) / 255.0f;
    return a >= alphaHitThreshold;
}

void Image::Render(DrawList& list) {
    Color col = drawColor();
    if (col.a <= 0) return;
    Rect r = DrawnRect();
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (sprite_) sprite_->uv(u0, v0, u1, v1);
    if (type == ImageType::Filled) {
        float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            r.width *= f;
            u1 = u0 + (u1 - u0) * f;
        } else {
            r.height *= f;
            v0 = v1 - (v1 - v0) * f;   // uv v grows downwards
        }
    }
    const Matrix4x4& m = transform()->localToWorldMatrix();
    Vector2 q[4] = {m.MultiplyPoint({r.xMin(), r.yMin(), 0}), m.MultiplyPoint({r.xMax(), r.yMin(), 0}),
                    m.MultiplyPoint({r.xMax(), r.yMax(), 0}), m.MultiplyPoint({r.xMin(), r.yMax(), 0})};
    if (sprite_ && sprite_->isSvg()) {
        Vector3 s = transform()->lossyScale();
        float pxPerUnit = list.pixelsPerUnit() * std::max(std::fabs(s.x), std::fabs(s.y));
        Vector2 ssz = sprite_->size();
        float shown = std::max(r.width / std::max(ssz.x, 1e-6f), r.height / std::max(ssz.y, 1e-6f));
        sprite_->RequestScreenScale(pxPerUnit * shown);
    }
    auto tex = sprite_ ? sprite_->texture() : nullptr;
    list.Quad(tex.get(), q, u0, v0, u1, v1, col);
}

}  // namespace engine
