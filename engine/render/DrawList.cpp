#include "engine/render/DrawList.h"

#include <array>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

std::uint32_t Pack(const Color& c) {
    auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // SDL_Color in memory: r, g, b, a.
    SDL_Color s{static_cast<Uint8>(b(c.r)), static_cast<Uint8>(b(c.g)), static_cast<Uint8>(b(c.b)), static_cast<Uint8>(b(c.a))};
    std::uint32_t out;
    std::memcpy(&out, &s, 4);
    return out;
}

DrawVertex LerpVertex(const DrawVertex& a, const DrawVertex& b, float t) {
    return {Vector2::Lerp(a.position, b.position, t), Vector2::Lerp(a.uv, b.uv, t), Color::Lerp(a.color, b.color, t)};
}

// Keeps the part of a convex polygon on the left of a->b (inside of a counter-clockwise edge),
// or on the right when `outside`.
void ClipHalfPlane(const std::vector<DrawVertex>& in, std::vector<DrawVertex>& out, Vector2 a, Vector2 b, bool outside) {
    out.clear();
    const std::size_t n = in.size();
    if (n == 0) return;
    auto side = [&](Vector2 p) {
        float s = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        return outside ? -s : s;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const DrawVertex& cur = in[i];
        const DrawVertex& nxt = in[(i + 1) % n];
        float sc = side(cur.position), sn = side(nxt.position);
        if (sc >= 0) out.push_back(cur);
        if ((sc >= 0) != (sn >= 0)) out.push_back(LerpVertex(cur, nxt, sc / (sc - sn)));
    }
}

DrawVertex Midpoint(const DrawVertex& a, const DrawVertex& b) {
    // Sums, not lerps: both triangles on a shared edge get bit-identical midpoints, so the
    // pieces meet without cracks.
    return {(a.position + b.position) * 0.5f, (a.uv + b.uv) * 0.5f,
            Color{(a.color.r + b.color.r) * 0.5f, (a.color.g + b.color.g) * 0.5f, (a.color.b + b.color.b) * 0.5f,
                  (a.color.a + b.color.a) * 0.5f}};
}

void Subdivide(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, int depth, std::vector<DrawVertex>& out) {
    if (depth == 0) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        return;
    }
    const DrawVertex ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
    Subdivide(a, ab, ca, depth - 1, out);
    Subdivide(ab, b, bc, depth - 1, out);
    Subdivide(ca, bc, c, depth - 1, out);
    Subdivide(ab, bc, ca, depth - 1, out);
}

// SDL's software triangle blitter multiplies a corner's texel coordinate by the triangle's
// fixed-point area (twice the pixel area, times four) in 32-bit ints. Past 2^31 the texture
// lookups wrap: one half of a big picture comes out smeared, or reads outside the texture.
// A piece is kept to half that product, which leaves room for SDL's own rounding of corners.
constexpr double kSoftwareTexelAreaLimit = double(1u << 30);
constexpr int kMaxSplitDepth = 6;   // 4096 pieces a triangle: beyond any screen we draw to

// Area of a screen triangle inside [0, w] x [0, h]: whole when its box is inside, else clipped.
double ScreenArea(const float* a, const float* b, const float* c, float w, float h) {
    auto area = [](const float* x, const float* y, const float* z) {
        return std::fabs(double(y[0] - x[0]) * double(z[1] - x[1]) - double(z[0] - x[0]) * double(y[1] - x[1])) / 2;
    };
    const float x0 = std::min({a[0], b[0], c[0]}), x1 = std::max({a[0], b[0], c[0]});
    const float y0 = std::min({a[1], b[1], c[1]}), y1 = std::max({a[1], b[1], c[1]});
    if (x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h) return area(a, b, c);
    if (x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h) return 0;
    // A triangle clipped by four edges has at most seven corners.
    using Point = std::array<float, 2>;
    std::array<Point, 8> poly{Point{a[0], a[1]}, Point{b[0], b[1]}, Point{c[0], c[1]}}, next{};
    std::size_t n = 3;
    // One edge of the screen at a time: axis 0 or 1, keep the side v >= bound (sign 1) or v <= bound (sign -1).
    auto clip = [&](int axis, float bound, float sign) {
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = poly[i];
            const Point& q = poly[(i + 1) % n];
            const float dp = (p[std::size_t(axis)] - bound) * sign, dq = (q[std::size_t(axis)] - bound) * sign;
            if (dp >= 0) next[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const float t = dp / (dp - dq);
                next[m++] = {p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t};
            }
        }
        poly = next;
        n = m;
    };
    clip(0, 0, 1);
    clip(0, w, -1);
    clip(1, 0, 1);
    clip(1, h, -1);
    double sum = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) sum += area(poly[0].data(), poly[i].data(), poly[i + 1].data());
    return sum;
}

}  // namespace

void DrawList::Begin(SDL_Renderer* renderer, int screenWidth, int screenHeight) {
    renderer_ = renderer;
    width_ = screenWidth;
    covered_ = 0;
    SDL_RendererInfo info;
    snap_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    height_ = screenHeight;
    drawCalls_ = triangles_ = 0;
    current_ = nullptr;
    hasBatch_ = false;
    xy_.clear();
    uv_.clear();
    col_.clear();
    idx_.clear();
    tint_ = {1, 1, 1, 1};
    preScale_ = 1;
    maskMode_ = SpriteMaskInteraction::None;
    masks_ = nullptr;
}

void DrawList::SetView(float scale, float offsetX, float offsetY) {
    scale_ = scale;
    offX_ = offsetX;
    offY_ = offsetY;
    ppu_ = scale;
}

void DrawList::SetMask(SpriteMaskInteraction mode, const std::vector<std::vector<Vector2>>* polygons) {
    maskMode_ = mode;
    masks_ = polygons;
}

void DrawList::Switch(SDL_Texture* tex) {
    if (hasBatch_ && tex == current_) return;
    Flush();
    current_ = tex;
    hasBatch_ = true;
}

void DrawList::Flush() {
    if (!idx_.empty() && renderer_) {
        SDL_RenderGeometryRaw(renderer_, current_, xy_.data(), 2 * sizeof(float),
                              reinterpret_cast<const SDL_Color*>(col_.data()), sizeof(std::uint32_t), uv_.data(),
                              2 * sizeof(float), static_cast<int>(xy_.size() / 2), idx_.data(), static_cast<int>(idx_.size()), 4);
        ++drawCalls_;
        triangles_ += static_cast<int>(idx_.size() / 3);
        for (std::size_t t = 0; t + 2 < idx_.size(); t += 3) {
            const float* a = &xy_[2 * static_cast<std::size_t>(idx_[t])];
            const float* b = &xy_[2 * static_cast<std::size_t>(idx_[t + 1])];
            const float* c = &xy_[2 * static_cast<std::size_t>(idx_[t + 2])];
            covered_ += ScreenArea(a, b, c, static_cast<float>(width_), static_cast<float>(height_));
        }
    }
    xy_.clear();
    uv_.clear();
    col_.clear();
    idx_.clear();
}

void DrawList::End() {
    Flush();
    hasBatch_ = false;
    current_ = nullptr;
}

void DrawList::Triangles(Texture* texture, const DrawVertex* v, int vertexCount, const int* indices, int indexCount) {
    if (!renderer_ || vertexCount <= 0 || indexCount < 3) return;
    SDL_Texture* tex = nullptr;
    if (texture) {
        Texture::Binding b = texture->Bind(renderer_);
        if (!b.texture) return;
        tex = b.texture;
        bu0_ = b.u0;
        bv0_ = b.v0;
        bus_ = b.u1 - b.u0;
        bvs_ = b.v1 - b.v0;
        texSide_ = 0;
        if (snap_) {
            int w = 0, h = 0;
            if (SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) == 0) texSide_ = std::max(w, h);
        }
    } else {
        bu0_ = bv0_ = 0;
        bus_ = bvs_ = 1;
        texSide_ = 0;   // flat fills interpolate colours only, in 64-bit
    }
    Switch(tex);
    if (maskMode_ == SpriteMaskInteraction::None || !masks_) {
        Emit(texture, v, vertexCount, indices, indexCount);
        return;
    }
    for (int i = 0; i + 2 < indexCount; i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        EmitClipped(tex, v[a], v[b], v[c]);
    }
}

int DrawList::SplitDepth(const DrawVertex* v, int vertexCount, const int* indices, int indexCount) const {
    if (!snap_ || texSide_ <= 0) return 0;
    const float k = scale_ * preScale_;
    float worst = 0;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        const Vector2 e1 = v[b].position - v[a].position, e2 = v[c].position - v[a].position;
        worst = std::max(worst, std::fabs(e1.x * e2.y - e1.y * e2.x));
    }
    double product = double(worst) * k * k * 4.0 * texSide_;
    if (product < kSoftwareTexelAreaLimit) return 0;
    // An upright quad of one colour is not rasterised: SDL copies it as a rectangle, which
    // has no such limit, and splitting it would only cost that fast copy.
    if (vertexCount == 4 && indexCount == 6 && indices[0] == 0 && indices[1] == 1 && indices[2] == 2 &&
        indices[3] == 0 && indices[4] == 2 && indices[5] == 3) {
        float sx[4], sy[4];
        for (int i = 0; i < 4; ++i) {
            Vector2 p = v[i].position;
            if (preScale_ != 1) p = (p - preAbout_) * preScale_ + preAbout_;
            sx[i] = std::round(p.x * scale_ + offX_);
            sy[i] = std::round(p.y * scale_ + offY_);
        }
        bool upright = (sy[0] == sy[1] && sx[1] == sx[2] && sy[2] == sy[3] && sx[3] == sx[0]) ||
                       (sx[0] == sx[1] && sy[1] == sy[2] && sx[2] == sx[3] && sy[3] == sy[0]);
        // ...and only when the picture is upright in it too (not turned a quarter).
        for (int i = 0; i < 4 && upright; ++i)
            for (int j = i + 1; j < 4; ++j)
                if ((sx[i] == sx[j] && v[i].uv.x != v[j].uv.x) || (sy[i] == sy[j] && v[i].uv.y != v[j].uv.y)) upright = false;
        const std::uint32_t c0 = Pack(v[0].color);
        if (upright && Pack(v[1].color) == c0 && Pack(v[2].color) == c0 && Pack(v[3].color) == c0) return 0;
    }
    int depth = 0;
    while (product >= kSoftwareTexelAreaLimit && depth < kMaxSplitDepth) {
        product /= 4;   // each split quarters every piece
        ++depth;
    }
    return depth;
}

void DrawList::Emit(Texture*, const DrawVertex* v, int vertexCount, const int* indices, int indexCount) {
    // One depth for the whole submission: neighbouring triangles split their shared edges at
    // the same points.
    if (const int depth = SplitDepth(v, vertexCount, indices, indexCount); depth > 0) {
        split_.clear();
        for (int i = 0; i + 2 < indexCount; i += 3) {
            int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
            Subdivide(v[a], v[b], v[c], depth, split_);
        }
        splitIdx_.resize(split_.size());
        for (std::size_t i = 0; i < splitIdx_.size(); ++i) splitIdx_[i] = static_cast<int>(i);
        EmitVertices(split_.data(), static_cast<int>(split_.size()), splitIdx_.data(), static_cast<int>(splitIdx_.size()));
        return;
    }
    EmitVertices(v, vertexCount, indices, indexCount);
}

Vector2 DrawList::ToScreen(Vector2 p) const {
    if (preScale_ != 1) p = (p - preAbout_) * preScale_ + preAbout_;
    float sx = p.x * scale_ + offX_, sy = float(height_) - (p.y * scale_ + offY_);
    if (snap_) return {std::round(sx), std::round(sy)};
    return {sx, sy};
}

void DrawList::CountDrawn(const float* a, const float* b, const float* c) {
    ++triangles_;
    covered_ += ScreenArea(a, b, c, static_cast<float>(width_), static_cast<float>(height_));
}

void DrawList::EmitVertices(const DrawVertex* v, int vertexCount, const int* indices, int indexCount) {
    const int base = static_cast<int>(xy_.size() / 2);
    const float h = float(height_);
    for (int i = 0; i < vertexCount; ++i) {
        Vector2 p = v[i].position;
        if (preScale_ != 1) p = (p - preAbout_) * preScale_ + preAbout_;
        float sx = p.x * scale_ + offX_, sy = h - (p.y * scale_ + offY_);
        if (snap_) {
            // The software renderer copies whole pixels anyway; snapping keeps a 64-pixel
            // sprite exactly 64 pixels wide, which is a plain copy instead of a scaled one.
            sx = std::round(sx);
            sy = std::round(sy);
        }
        xy_.push_back(sx);
        xy_.push_back(sy);
        uv_.push_back(bu0_ + v[i].uv.x * bus_);
        uv_.push_back(bv0_ + v[i].uv.y * bvs_);
        col_.push_back(Pack(v[i].color * tint_));
    }
    for (int i = 0; i + 2 < indexCount; i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        PushTriangle(base + a, base + b, base + c);
    }
}

void DrawList::PushTriangle(int a, int b, int c) {
    // One winding for every triangle (clockwise on screen): SDL's software renderer turns
    // quads into fast copies and gets the picture wrong for the other winding.
    const float* p = xy_.data();
    float cross = (p[2 * b] - p[2 * a]) * (p[2 * c + 1] - p[2 * a + 1]) - (p[2 * b + 1] - p[2 * a + 1]) * (p[2 * c] - p[2 * a]);
    idx_.push_back(a);
    if (cross < 0) {
        idx_.push_back(c);
        idx_.push_back(b);
    } else {
        idx_.push_back(b);
        idx_.push_back(c);
    }
}

void DrawList::EmitPolygon(const DrawVertex* poly, int n) {
    if (n < 3) return;
    fan_.clear();
    for (int i = 1; i + 1 < n; ++i) {
        fan_.push_back(0);
        fan_.push_back(i);
        fan_.push_back(i + 1);
    }
    Emit(nullptr, poly, n, fan_.data(), static_cast<int>(fan_.size()));
}

void DrawList::Widen(std::vector<DrawVertex>& poly, const std::vector<DrawVertex>& tri) const {
    // Clipped pieces meet at T-junctions, where rasterisers leave hairline cracks; growing each
    // piece by a fraction of a pixel closes them. The texture mapping is the source triangle's, extended.
    if (poly.size() < 3) return;
    const Vector2 a = tri[0].position, b = tri[1].position, c = tri[2].position;
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) < 1e-12f) return;
    Vector2 centre{0, 0};
    for (auto& v : poly) centre += v.position;
    centre = centre / float(poly.size());
    const float grow = 0.75f / std::max(scale_, 1e-6f);
    for (auto& v : poly) {
        Vector2 d = v.position - centre;
        float len = d.magnitude();
        if (len < 1e-9f) continue;
        Vector2 p = v.position + d * (grow / len);
        float l1 = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / det;
        float l2 = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
        float l0 = 1 - l1 - l2;
        v.position = p;
        v.uv = tri[0].uv * l0 + tri[1].uv * l1 + tri[2].uv * l2;
        // The grown rim must not reach past the texture: SDL rejects a whole batch with a
        // coordinate outside 0..1, and a texture of its own has nothing beyond its edge.
        v.uv = {std::clamp(v.uv.x, 0.0f, 1.0f), std::clamp(v.uv.y, 0.0f, 1.0f)};
        v.color = Color{tri[0].color.r * l0 + tri[1].color.r * l1 + tri[2].color.r * l2,
                        tri[0].color.g * l0 + tri[1].color.g * l1 + tri[2].color.g * l2,
                        tri[0].color.b * l0 + tri[1].color.b * l1 + tri[2].color.b * l2,
                        tri[0].color.a * l0 + tri[1].color.a * l1 + tri[2].color.a * l2};
    }
}

void DrawList::EmitClipped(SDL_Texture*, const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    // Work counter-clockwise so the masks' counter-clockwise edges clip the right side.
    float area = (b.position.x - a.position.x) * (c.position.y - a.position.y) -
                 (b.position.y - a.position.y) * (c.position.x - a.position.x);
    if (std::fabs(area) < 1e-12f) return;
    std::vector<DrawVertex> tri = area > 0 ? std::vector<DrawVertex>{a, b, c} : std::vector<DrawVertex>{a, c, b};
    if (maskMode_ == SpriteMaskInteraction::VisibleInsideMask) {
        for (const auto& mask : *masks_) {
            if (mask.size() < 3) continue;
            scratch_ = tri;
            for (std::size_t e = 0; e < mask.size() && !scratch_.empty(); ++e) {
                ClipHalfPlane(scratch_, scratch2_, mask[e], mask[(e + 1) % mask.size()], false);
                scratch_.swap(scratch2_);
            }
            Widen(scratch_, tri);
            EmitPolygon(scratch_.data(), static_cast<int>(scratch_.size()));
        }
        return;
    }
    // Outside every mask: subtract the masks one after another. Each subtraction splits a
    // piece into the parts beyond each edge of the mask.
    std::vector<std::vector<DrawVertex>> pieces{tri}, next;
    for (const auto& mask : *masks_) {
        if (mask.size() < 3) continue;
        next.clear();
        for (auto& piece : pieces) {
            std::vector<DrawVertex> rest = piece, out, keep;
            for (std::size_t e = 0; e < mask.size() && !rest.empty(); ++e) {
                Vector2 p0 = mask[e], p1 = mask[(e + 1) % mask.size()];
                ClipHalfPlane(rest, out, p0, p1, true);
                if (out.size() >= 3) next.push_back(out);
                ClipHalfPlane(rest, keep, p0, p1, false);
                rest.swap(keep);
            }
        }
        pieces.swap(next);
    }
    for (auto& p : pieces) {
        Widen(p, tri);
        EmitPolygon(p.data(), static_cast<int>(p.size()));
    }
}

void DrawList::Quad(Texture* texture, const Vector2 corners[4], float u0, float v0, float u1, float v1, Color color) {
    // Top-left on screen first, clockwise, as the software renderer's quad detection expects;
    // a mirroring transform swaps which corner that is.
    const Vector2 e1 = corners[1] - corners[0], e2 = corners[3] - corners[0];
    const bool mirrored = e1.x * e2.y - e1.y * e2.x < 0;
    DrawVertex tl{corners[3], {u0, v0}, color}, tr{corners[2], {u1, v0}, color};
    DrawVertex br{corners[1], {u1, v1}, color}, bl{corners[0], {u0, v1}, color};
    DrawVertex v[4] = {tl, tr, br, bl};
    if (mirrored) {
        v[0] = tr; v[1] = tl; v[2] = bl; v[3] = br;
    }
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Triangles(texture, v, 4, idx, 6);
}

void DrawList::SpriteQuad(const Sprite& sprite, const Matrix4x4& m, Color color, bool flipX, bool flipY) {
    Vector2 mn = sprite.localMin(), mx = sprite.localMax();
    Vector2 c[4] = {m.MultiplyPoint({mn.x, mn.y, 0}), m.MultiplyPoint({mx.x, mn.y, 0}), m.MultiplyPoint({mx.x, mx.y, 0}),
                    m.MultiplyPoint({mn.x, mx.y, 0})};
    float u0, v0, u1, v1;
    sprite.uv(u0, v0, u1, v1);
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    auto tex = sprite.texture();
    Quad(tex.get(), c, u0, v0, u1, v1, color);
}

void DrawList::Rectangle(Vector2 mn, Vector2 mx, Color color) {
    Vector2 c[4] = {{mn.x, mn.y}, {mx.x, mn.y}, {mx.x, mx.y}, {mn.x, mx.y}};
    Quad(nullptr, c, 0, 0, 1, 1, color);
}

}  // namespace engine
