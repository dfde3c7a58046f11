#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// One axis of a sliced image: where the two borders end (local units) and where the middle's
// texture coordinates start and end.
struct SliceAxis {
    float p[4];   // start, end of the first border, start of the second, end
    float t[4];   // the texture coordinates at those places
};
SliceAxis Slice(float start, float size, float border0, float border1, float t0, float tIn0, float tIn1, float t1) {
    // Borders larger than the rectangle shrink together, keeping their proportion.
    const float both = border0 + border1;
    if (both > size && both > 0) {
        border0 *= size / both;
        border1 *= size / both;
    }
    return {{start, start + border0, start + size - border1, start + size}, {t0, tIn0, tIn1, t1}};
}
// The texture coordinate under a local position along one axis.
float SliceAt(const SliceAxis& a, float pos) {
    for (int i = 0; i < 3; ++i)
        if (pos <= a.p[i + 1] || i == 2) {
            const float len = a.p[i + 1] - a.p[i];
            const float f = len > 0 ? std::clamp((pos - a.p[i]) / len, 0.0f, 1.0f) : 0.0f;
            return a.t[i] + (a.t[i + 1] - a.t[i]) * f;
        }
    return a.t[3];
}
// Snapped to whole pixels (the software renderer), the pieces keep the texels per pixel of the
// whole picture drawn over the same rectangle: each border reaches exactly as far into its
// texels as the snapped place where it ends, so a corner samples the texels the whole picture
// would there and only the flat stretch between takes up the rounding.
void AlignToPixels(SliceAxis& a, const float screen[4]) {
    const float full = screen[3] - screen[0];
    if (std::fabs(full) < 1) return;
    const float localPerPixel = (a.p[3] - a.p[0]) / full;
    const float len0 = a.p[1] - a.p[0], len1 = a.p[3] - a.p[2];
    if (len0 > 0) a.t[1] = a.t[0] + (screen[1] - screen[0]) * localPerPixel * (a.t[1] - a.t[0]) / len0;
    if (len1 > 0) a.t[2] = a.t[3] - (screen[3] - screen[2]) * localPerPixel * (a.t[3] - a.t[2]) / len1;
}
}  // namespace

bool Image::sliced() const { return type == ImageType::Sliced && sprite_ && sprite_->hasBorder(); }

void Image::SetNativeSize() {
    if (!sprite_) return;
    rectTransform()->SetSize(sprite_->size() * 100.0f);
}

Rect Image::DrawnRect() const {
    Rect r = rectTransform()->rect();
    if (sprite_ && preserveAspect && !sliced()) {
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
    float u = u0 + (u1 - u0) * nx, v = v0 + (v1 - v0) * (1 - ny);  // v grows downwards
    if (sliced()) {
        float iu0, iv0, iu1, iv1;
        sprite_->innerUv(iu0, iv0, iu1, iv1);
        const SpriteBorder b = sprite_->border();
        const float k = 100 / sprite_->pixelsPerUnit();   // canvas units per sprite pixel
        u = SliceAt(Slice(r.x, r.width, b.left * k, b.right * k, u0, iu0, iu1, u1), local.x);
        v = SliceAt(Slice(r.y, r.height, b.bottom * k, b.top * k, v1, iv1, iv0, v0), local.y);
    }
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
    if (sliced()) {
        RenderSliced(list, r, col);
        return;
    }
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

void Image::RenderSliced(DrawList& list, Rect r, Color col) {
    const SpriteBorder b = sprite_->border();
    const float k = 100 / sprite_->pixelsPerUnit();   // canvas units per sprite pixel
    if (sprite_->isSvg()) {
        // The corners show one sprite pixel per canvas unit times k, whatever the rectangle.
        const Vector3 s = transform()->lossyScale();
        sprite_->RequestScreenScale(list.pixelsPerUnit() * std::max(std::fabs(s.x), std::fabs(s.y)) * k * sprite_->pixelsPerUnit());
    }
    auto tex = sprite_->texture();
    float u0, v0, u1, v1, iu0, iv0, iu1, iv1;
    sprite_->uv(u0, v0, u1, v1);
    sprite_->innerUv(iu0, iv0, iu1, iv1);
    SliceAxis x = Slice(r.x, r.width, b.left * k, b.right * k, u0, iu0, iu1, u1);
    SliceAxis y = Slice(r.y, r.height, b.bottom * k, b.top * k, v1, iv1, iv0, v0);   // v grows downwards
    // Pieces share their corner points exactly, so snapped to pixels they meet without a gap or
    // an overlap blended twice.
    const Matrix4x4& m = transform()->localToWorldMatrix();
    Vector2 at[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) at[j][i] = m.MultiplyPoint({x.p[i], y.p[j], 0});
    if (list.snapsToPixels()) {
        const Vector2 across = at[0][3] - at[0][0], up = at[3][0] - at[0][0];
        if (std::fabs(across.y) < 1e-4f * std::fabs(across.x) && std::fabs(up.x) < 1e-4f * std::fabs(up.y)) {   // upright
            float sx[4], sy[4];
            for (int i = 0; i < 4; ++i) {
                sx[i] = list.ToScreen(at[0][i]).x;
                sy[i] = list.ToScreen(at[i][0]).y;
            }
            AlignToPixels(x, sx);
            AlignToPixels(y, sy);
        }
    }
    list.SetPieces(true);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (x.p[i + 1] <= x.p[i] || y.p[j + 1] <= y.p[j]) continue;
            const Vector2 q[4] = {at[j][i], at[j][i + 1], at[j + 1][i + 1], at[j + 1][i]};
            list.Quad(tex.get(), q, x.t[i], y.t[j + 1], x.t[i + 1], y.t[j], col);
        }
    list.SetPieces(false);
}

}  // namespace engine
