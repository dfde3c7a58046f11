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
    // A picture made on demand shows once its raster is up, never its placeholder before.
    if (!sprite_->rasterReady()) return;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    if (sprite_->isSvg()) {
        Vector3 s = transform()->lossyScale();
        sprite_->RequestScreenScale(list.pixelsPerUnit() * std::max(std::fabs(s.x), std::fabs(s.y)));
    }
    if (sprite_->sliced()) {
        RenderSliced(list, m);
        return;
    }
    list.SpriteQuad(*sprite_, m, color_, flipX_, flipY_);
}

// Scenery kept as the rows or columns that carry detail plus a flat stretch between them
// (a sky flat below its hills) is drawn in pieces over the sprite's whole rectangle. Snapped to
// pixels, each border keeps the texels per pixel the whole picture has over the same rectangle,
// so it shows the pixels the whole raster would; only the flat stretch takes up the rounding.
void SpriteRenderer::RenderSliced(DrawList& list, const Matrix4x4& m) {
    const SpriteBorder b = sprite_->border();
    const float ppu = sprite_->pixelsPerUnit();
    const Vector2 mn = sprite_->localMin(), mx = sprite_->localMax();
    float u0, v0, u1, v1, iu0, iv0, iu1, iv1;
    sprite_->uv(u0, v0, u1, v1);
    sprite_->innerUv(iu0, iv0, iu1, iv1);
    auto split = [](float lo, float hi, float border0, float border1, float* p) {
        const float size = hi - lo, both = border0 + border1;
        if (both > size && both > 0) {   // borders larger than the rectangle shrink together
            border0 *= size / both;
            border1 *= size / both;
        }
        p[0] = lo, p[1] = lo + border0, p[2] = hi - border1, p[3] = hi;
    };
    float px[4], py[4];
    split(mn.x, mx.x, b.left / ppu, b.right / ppu, px);
    split(mn.y, mx.y, b.bottom / ppu, b.top / ppu, py);
    float tu[4] = {u0, iu0, iu1, u1}, tv[4] = {v1, iv1, iv0, v0};   // v grows downwards
    auto at = [&](int i, int j) {
        const float x = flipX_ ? mn.x + mx.x - px[i] : px[i], y = flipY_ ? mn.y + mx.y - py[j] : py[j];
        return m.MultiplyPoint({x, y, 0});
    };
    if (list.snapsToPixels()) {
        const Vector2 o = list.ToScreen(at(0, 0)), across = list.ToScreen(at(3, 0)), up = list.ToScreen(at(0, 3));
        if (o.y == across.y && o.x == up.x) {   // upright
            auto align = [](const float* p, float* t, const float* screen) {
                const float full = screen[3] - screen[0];
                if (std::fabs(full) < 1) return;
                const float localPerPixel = (p[3] - p[0]) / full;
                const float len0 = p[1] - p[0], len1 = p[3] - p[2];
                if (len0 > 0) t[1] = t[0] + (screen[1] - screen[0]) * localPerPixel * (t[1] - t[0]) / len0;
                if (len1 > 0) t[2] = t[3] - (screen[3] - screen[2]) * localPerPixel * (t[3] - t[2]) / len1;
            };
            float sx[4], sy[4];
            for (int i = 0; i < 4; ++i) {
                sx[i] = list.ToScreen(at(i, 0)).x;
                sy[i] = list.ToScreen(at(0, i)).y;
            }
            align(px, tu, sx);
            align(py, tv, sy);
        }
    }
    auto tex = sprite_->texture();
    list.SetPieces(true);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (px[i + 1] <= px[i] || py[j + 1] <= py[j]) continue;
            const Vector2 q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // Mirrored corners carry a flip already: q[0] is then the piece's far side.
            list.Quad(tex.get(), q, tu[i], tv[j + 1], tu[i + 1], tv[j], color_);
        }
    list.SetPieces(false);
}

}  // namespace engine
