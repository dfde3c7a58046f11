#include "engine/render/DrawList.h"

#include <array>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/RenderPipeline.h"
#include "engine/render/SoftwareRaster.h"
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

// Whether a quad's corners (in drawing order) make an upright rectangle on screen, its edges
// along the screen's rows and columns exactly.
template <class T>
bool CornersUpright(const T* x, const T* y) {
    return (y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0]) ||
           (x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0]);
}

// Whether a quad's picture is upright in it as the quad is on screen: corners that share a
// screen column share a texture column, and rows likewise (not turned a quarter).
template <class T>
bool PictureFollowsScreen(const T* sx, const T* sy, const DrawVertex* v) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if ((sx[i] == sx[j] && v[i].uv.x != v[j].uv.x) || (sy[i] == sy[j] && v[i].uv.y != v[j].uv.y)) return false;
    return true;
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
    // A new device destroyed the old one's textures with it.
    if (turnedDevice_ != RenderPipeline::currentDevice()) {
        turned_ = nullptr;
        turnedW_ = turnedH_ = 0;
        turnedDevice_ = RenderPipeline::currentDevice();
    }
    turnedUsed_ = false;
    corners_.clear();
    hidden_ = nullptr;
    hiddenCount_ = 0;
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
    if (turned_ && !turnedUsed_) {   // nothing turned this frame: give its memory back
        SDL_DestroyTexture(turned_);
        turned_ = nullptr;
        turnedW_ = turnedH_ = 0;
    }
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
    if (hiddenCount_ > 0 && Hidden(v, vertexCount)) {
        // Its corners still snap the pictures after it as they would have.
        if (tex && (maskMode_ == SpriteMaskInteraction::None || !masks_)) {
            skipping_ = true;
            DrawTurned(tex, v, vertexCount, indices, indexCount);
            skipping_ = false;
        }
        return;
    }
    if ((maskMode_ == SpriteMaskInteraction::None || !masks_) &&
        (tex ? DrawTurned(tex, v, vertexCount, indices, indexCount) : DrawFlat(v, vertexCount, indices, indexCount)))
        return;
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
        // Upright on screen, and the picture upright in it too (not turned a quarter).
        const bool upright = CornersUpright(sx, sy) && PictureFollowsScreen(sx, sy, v);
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

namespace {
// Whether `box` lies inside the union of `rects` (from `first` on): what one rectangle leaves
// of it, up to four pieces, must be covered by the others.
bool Covered(PixelRect box, const PixelRect* rects, int first, int count) {
    for (int i = first; i < count; ++i) {
        const PixelRect& r = rects[i];
        if (r.x1 <= box.x0 || r.x0 >= box.x1 || r.y1 <= box.y0 || r.y0 >= box.y1) continue;
        if (r.x0 <= box.x0 && r.y0 <= box.y0 && r.x1 >= box.x1 && r.y1 >= box.y1) return true;
        const int iy0 = std::max(box.y0, r.y0), iy1 = std::min(box.y1, r.y1);
        const PixelRect rest[4] = {{box.x0, box.y0, box.x1, iy0}, {box.x0, iy1, box.x1, box.y1},
                                   {box.x0, iy0, std::max(box.x0, r.x0), iy1}, {std::min(box.x1, r.x1), iy0, box.x1, iy1}};
        for (const PixelRect& p : rest)
            if (p.x1 > p.x0 && p.y1 > p.y0 && !Covered(p, rects, i + 1, count)) return false;
        return true;
    }
    return false;
}
}  // namespace

bool DrawList::VisibleParts(PixelRect box) {
    visible_.assign(1, box);
    bool cut = false;
    for (int i = 0; i < hiddenCount_; ++i) {
        const PixelRect& r = hidden_[i];
        cutFrom_.swap(visible_);
        visible_.clear();
        for (const PixelRect& p : cutFrom_) {
            if (r.x1 <= p.x0 || r.x0 >= p.x1 || r.y1 <= p.y0 || r.y0 >= p.y1) {
                visible_.push_back(p);
                continue;
            }
            cut = true;
            const int iy0 = std::max(p.y0, r.y0), iy1 = std::min(p.y1, r.y1);
            const PixelRect rest[4] = {{p.x0, p.y0, p.x1, iy0}, {p.x0, iy1, p.x1, p.y1},
                                       {p.x0, iy0, std::max(p.x0, r.x0), iy1}, {std::min(p.x1, r.x1), iy0, p.x1, iy1}};
            for (const PixelRect& q : rest)
                if (q.x1 > q.x0 && q.y1 > q.y0) visible_.push_back(q);
        }
        // Cut too finely, the pieces would cost more than the pixels they spare.
        if (visible_.size() > 64) return false;
    }
    return cut;
}

bool DrawList::Hidden(const DrawVertex* v, int vertexCount) const {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < vertexCount; ++i) {
        const Vector2 p = ToScreen(v[i].position);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // A pixel of margin round the outline, whichever way a rasteriser rounds its edges; only
    // what lands on the screen counts.
    const PixelRect box{std::max(0, int(std::floor(std::max(x0, -1e6f))) - 1), std::max(0, int(std::floor(std::max(y0, -1e6f))) - 1),
                        std::min(width_, int(std::ceil(std::min(x1, 1e6f))) + 1), std::min(height_, int(std::ceil(std::min(y1, 1e6f))) + 1)};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return false;
    return Covered(box, hidden_, 0, hiddenCount_);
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

namespace {
struct TurnedSpan { int x0, x1; };
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {   // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }   // b > 0

// A screen triangle with whole-pixel corners, its pixels those whose centre is inside, and the
// texture mapping of its corners. Points exactly on an edge belong to one side only, chosen by
// the edge's direction, so two triangles sharing an edge never both draw, nor both skip, a
// pixel along it: the pieces of one picture meet without seams.
struct TurnedTriangle {
    std::int64_t x[3], y[3];   // doubled, so pixel centres are odd whole numbers
    bool inclusive[3];
    double u0, v0, dudx, dudy, dvdx, dvdy;   // texels at pixel (0, 0)'s centre, per pixel
    bool valid = false;

    TurnedTriangle(const int* sx, const int* sy, const float* u, const float* v, int a, int b, int c) {
        std::int64_t cross = std::int64_t(sx[b] - sx[a]) * (sy[c] - sy[a]) - std::int64_t(sy[b] - sy[a]) * (sx[c] - sx[a]);
        if (cross == 0) return;
        if (cross < 0) std::swap(b, c);
        const int k[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            x[i] = 2 * std::int64_t(sx[k[i]]);
            y[i] = 2 * std::int64_t(sy[k[i]]);
        }
        for (int i = 0; i < 3; ++i) {
            const std::int64_t dx = x[(i + 1) % 3] - x[i], dy = y[(i + 1) % 3] - y[i];
            inclusive[i] = dy > 0 || (dy == 0 && dx < 0);
        }
        const double d = double(std::llabs(cross));
        const double xb = sx[k[1]] - sx[a], yb = sy[k[1]] - sy[a], xc = sx[k[2]] - sx[a], yc = sy[k[2]] - sy[a];
        const double ub = u[k[1]] - u[a], uc = u[k[2]] - u[a], vb = v[k[1]] - v[a], vc = v[k[2]] - v[a];
        dudx = (ub * yc - uc * yb) / d;
        dudy = (uc * xb - ub * xc) / d;
        dvdx = (vb * yc - vc * yb) / d;
        dvdy = (vc * xb - vb * xc) / d;
        u0 = u[a] + (0.5 - sx[a]) * dudx + (0.5 - sy[a]) * dudy;
        v0 = v[a] + (0.5 - sx[a]) * dvdx + (0.5 - sy[a]) * dvdy;
        valid = true;
    }

    // Pixels of row `row` inside, as [x0, x1).
    TurnedSpan Row(int row) const {
        std::int64_t lo = INT32_MIN, hi = INT32_MAX;
        const std::int64_t py = 2 * std::int64_t(row) + 1;
        for (int i = 0; i < 3; ++i) {
            const std::int64_t dx = x[(i + 1) % 3] - x[i], dy = y[(i + 1) % 3] - y[i];
            // Edge value at pixel column c: k - 2*dy*c, which must reach t.
            const std::int64_t k = dx * (py - y[i]) - dy * (1 - x[i]);
            const std::int64_t t = inclusive[i] ? 0 : 1;
            if (dy == 0) {
                if (k < t) return {0, 0};
            } else if (dy < 0) {
                lo = std::max(lo, CeilDiv(t - k, -2 * dy));
            } else {
                hi = std::min(hi, FloorDiv(k - t, 2 * dy) + 1);
            }
        }
        if (hi <= lo) return {0, 0};
        return {int(lo), int(hi)};
    }
};
}  // namespace

bool DrawList::DrawTurned(SDL_Texture* tex, const DrawVertex* v, int vertexCount, const int* indices, int indexCount) {
    // SDL's software renderer draws a textured triangle dozens of times slower than it blends a
    // copy, and blends a scaled copy through a generic path about three times slower. A large
    // picture turned on screen (the celebration's rays) or shown at another size (the dig's
    // covers at 720p) is instead mapped here, pixel by pixel from the screen back into the
    // picture (nearest texel, as SDL samples), into a streaming texture that SDL then blends as
    // plain copies: a band of rows at a time for a turned one.
    constexpr int kMinPixels = 64 * 64;   // smaller upright ones cost little either way
    constexpr int kBand = 8;              // rows per copy: tight around the turned outline
    constexpr int kChunk = 64;            // rows in the band texture at a time, which keeps it small
    if (!snap_ || !tex || vertexCount != 4 || indexCount != 6) return false;
    const std::uint32_t colour = Pack(v[0].color * tint_);
    for (int i = 1; i < 4; ++i)
        if (Pack(v[i].color * tint_) != colour) return false;
    int sx[4], sy[4];
    float fx[4], fy[4];
    const float h = float(height_);
    for (int i = 0; i < 4; ++i) {
        Vector2 p = v[i].position;
        if (preScale_ != 1) p = (p - preAbout_) * preScale_ + preAbout_;
        fx[i] = std::clamp(p.x * scale_ + offX_, -1e6f, 1e6f);
        fy[i] = std::clamp(h - (p.y * scale_ + offY_), -1e6f, 1e6f);
        sx[i] = int(std::lround(fx[i]));
        sy[i] = int(std::lround(fy[i]));
    }
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || indices[i] >= 4) return false;
    bool upright = true;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (sx[i] != sx[j] && sy[i] != sy[j]) upright = false;
    }
    std::int64_t area2 = 0;
    for (int t = 0; t < indexCount; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        area2 += std::llabs(std::int64_t(sx[b] - sx[a]) * (sy[c] - sy[a]) - std::int64_t(sy[b] - sy[a]) * (sx[c] - sx[a]));
    }
    // A small one turned on screen (the celebration's confetti and twinkles, a few hundred a
    // frame) is still drawn here where we write the screen's pixels ourselves: SDL's triangles
    // cost dozens of blits a pixel.
    if (area2 < 2 * kMinPixels && !pieces_) {
        RasterTarget probe;
        if (upright || !SoftwareTargetOf(renderer_, probe)) return false;
    }
    Uint32 format = 0;
    int access = 0, tw = 0, th = 0;
    if (SDL_QueryTexture(tex, &format, &access, &tw, &th) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
        access != SDL_TEXTUREACCESS_STREAMING)
        return false;
    // Upright on screen and in the picture: not turned a quarter (the celebration's burst is
    // one quarter of its drawing shown four ways), which SDL could only draw as triangles.
    if (upright && PictureFollowsScreen(sx, sy, v) && !pieces_) {
        // At its own size it is a plain copy for SDL already; and a small picture on an atlas
        // page keeps its place in the page's batch.
        if (bus_ < 0.999f || bvs_ < 0.999f) return false;
        const float sw = float(*std::max_element(sx, sx + 4) - *std::min_element(sx, sx + 4));
        const float sh = float(*std::max_element(sy, sy + 4) - *std::min_element(sy, sy + 4));
        const float tx = std::fabs(bus_) * float(tw), ty = std::fabs(bvs_) * float(th);
        if (std::fabs(sw - tx) < 0.5f && std::fabs(sh - ty) < 0.5f) {
            // SDL copies it only if its corners are upright to the last fraction of a pixel; a
            // hair off (one turned half a turn by a float rotation) it took its scaled path, with
            // a scratch copy of the whole picture, off-screen parts and all (the grown burst's
            // quarters, 1080 pixels a side: 3 ms).
            const bool exact = CornersUpright(fx, fy);
            // One partly under a later opaque picture (the dig's earth over its bed) is drawn
            // here instead, only where it still shows, each pixel from the texel SDL would take.
            RasterTarget probe;
            if (!SoftwareTargetOf(renderer_, probe)) return false;
            const PixelRect box{std::max(0, *std::min_element(sx, sx + 4)), std::max(0, *std::min_element(sy, sy + 4)),
                                std::min(width_, *std::max_element(sx, sx + 4)), std::min(height_, *std::max_element(sy, sy + 4))};
            const bool partlyHidden = hiddenCount_ > 0 && box.x1 > box.x0 && box.y1 > box.y0 && VisibleParts(box);
            if (!partlyHidden && exact) return false;
        }
    }
    // Pieces of one picture (its quarters) reach a shared corner through different
    // transforms, a rounding error apart; snapped apart they would leave a seam.
    for (int i = 0; i < 4; ++i) {
        const auto same = std::find_if(corners_.begin(), corners_.end(), [&](const Corner& c) {
            return std::fabs(c.x - fx[i]) < 0.01f && std::fabs(c.y - fy[i]) < 0.01f;
        });
        if (same != corners_.end()) {
            sx[i] = same->px;
            sy[i] = same->py;
        } else if (corners_.size() < 256) {
            corners_.push_back({fx[i], fy[i], sx[i], sy[i]});
        }
    }
    if (skipping_) return true;

    const int bx0 = std::max(0, *std::min_element(sx, sx + 4)), bx1 = std::min(width_, *std::max_element(sx, sx + 4));
    const int by0 = std::max(0, *std::min_element(sy, sy + 4)), by1 = std::min(height_, *std::max_element(sy, sy + 4));
    Flush();   // what came before goes under it
    // Where we can write the screen's pixels ourselves, the picture is blended straight into
    // them with SDL's own arithmetic: the same bytes without the band texture and its copies.
    RasterTarget target;
    const bool direct = SoftwareTargetOf(renderer_, target);
    if (!direct) turnedUsed_ = true;
    if (bx1 <= bx0 || by1 <= by0) return true;
    const int bw = bx1 - bx0, bh = by1 - by0;
    const int chunkRows = std::min(bh, kChunk);
    if (!direct && (!turned_ || turnedW_ < bw || turnedH_ < chunkRows)) {
        if (turned_) SDL_DestroyTexture(turned_);
        turnedW_ = std::max(turnedW_, bw);
        turnedH_ = std::max(turnedH_, chunkRows);
        turned_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, turnedW_, turnedH_);
        if (!turned_) {
            turnedW_ = turnedH_ = 0;
            return false;
        }
        SDL_SetTextureBlendMode(turned_, SDL_BLENDMODE_BLEND);
    }
    // Texture coordinates in texels of the device texture, kept inside this picture's part of it.
    float u[4], w[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = (bu0_ + v[i].uv.x * bus_) * float(tw);
        w[i] = (bv0_ + v[i].uv.y * bvs_) * float(th);
    }
    const int rx0 = std::clamp(int(std::lround(bu0_ * tw)), 0, tw - 1);
    const int rx1 = std::clamp(int(std::lround((bu0_ + bus_) * tw)) - 1, rx0, tw - 1);
    const int ry0 = std::clamp(int(std::lround(bv0_ * th)), 0, th - 1);
    const int ry1 = std::clamp(int(std::lround((bv0_ + bvs_) * th)) - 1, ry0, th - 1);
    const TurnedTriangle tris[2] = {TurnedTriangle(sx, sy, u, w, indices[0], indices[1], indices[2]),
                                    TurnedTriangle(sx, sy, u, w, indices[3], indices[4], indices[5])};

    void* srcPixels = nullptr;
    int srcPitch = 0;
    if (SDL_LockTexture(tex, nullptr, &srcPixels, &srcPitch) != 0) return false;
    const auto* src = static_cast<const std::uint8_t*>(srcPixels);
    const std::uint32_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF, ca = colour >> 24;
    const bool plain = colour == 0xFFFFFFFFu;
    auto modulate = [&](std::uint32_t p) {
        // As SDL modulates a copy: each channel times the colour, over 255.
        const std::uint32_t a = ((p >> 24) * ca) / 255, r = (((p >> 16) & 0xFF) * cr) / 255;
        const std::uint32_t g = (((p >> 8) & 0xFF) * cg) / 255, b = ((p & 0xFF) * cb) / 255;
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    const TurnedTriangle& first = tris[0];
    const bool scaledOnly = upright && first.valid && first.dudy == 0 && first.dvdx == 0;
    if (scaledOnly) {   // every row reads one texel row, through one table of columns
        // From the corners' texel coordinates in double: a piece of a sliced picture must take
        // exactly the texels the whole would, and a pixel centre that falls on a texel boundary
        // (a picture drawn at 11/12 of its raster has one every eleven pixels) takes the texel
        // after it, not whichever side a float's rounding left it on.
        constexpr double kOnBoundary = 1.0 / 8192;   // well above that rounding, under any real gap
        const int xa = *std::min_element(sx, sx + 4), xb = *std::max_element(sx, sx + 4);
        const int ya = *std::min_element(sy, sy + 4), yb = *std::max_element(sy, sy + 4);
        double ua = 0, ub = 0, va = 0, vb = 0;
        for (int i = 0; i < 4; ++i) {
            const double tu = (double(bu0_) + double(v[i].uv.x) * double(bus_)) * tw;
            const double tv = (double(bv0_) + double(v[i].uv.y) * double(bvs_)) * th;
            (sx[i] == xa ? ua : ub) = tu;
            (sy[i] == ya ? va : vb) = tv;
        }
        auto texel = [](double at0, double at1, int p0, int p1, int p) {
            return std::floor(at0 + (p + 0.5 - p0) * (at1 - at0) / (p1 - p0) + kOnBoundary);
        };
        columns_.resize(std::size_t(bw));
        for (int x = bx0; x < bx1; ++x)
            columns_[std::size_t(x - bx0)] = std::clamp(int(texel(ua, ub, xa, xb, x)), rx0, rx1);
        rows_.resize(std::size_t(bh));
        for (int y = by0; y < by1; ++y) rows_[std::size_t(y - by0)] = std::clamp(int(texel(va, vb, ya, yb, y)), ry0, ry1);
    }
    if (direct) {
        const int texels[4] = {rx0, rx1, ry0, ry1};
        // An upright picture partly under a later opaque one is drawn only where it still shows:
        // each pixel takes the texel it would have, so what remains is the same to the byte.
        if (scaledOnly && hiddenCount_ > 0 && VisibleParts({bx0, by0, bx1, by1})) {
            ++drawCalls_;
            triangles_ += 2;
            for (const PixelRect& p : visible_) {
                RasterTarget part = target;
                part.clipX0 = std::max(target.clipX0, p.x0);
                part.clipY0 = std::max(target.clipY0, p.y0);
                part.clipX1 = std::min(target.clipX1, p.x1);
                part.clipY1 = std::min(target.clipY1, p.y1);
                DrawTurnedInto(part, src, srcPitch, tris, scaledOnly, plain ? nullptr : &colour, {bx0, by0, bw, bh}, texels);
                covered_ += double(p.x1 - p.x0) * double(p.y1 - p.y0);
            }
            SDL_UnlockTexture(tex);
            return true;
        }
        DrawTurnedInto(target, src, srcPitch, tris, scaledOnly, plain ? nullptr : &colour, {bx0, by0, bw, bh}, texels);
        SDL_UnlockTexture(tex);
        CountTurned(sx, sy, indices, indexCount);
        return true;
    }
    spans_.resize(std::size_t(2) * kBand);
    bands_.clear();
    // A chunk of rows at a time: locking the band texture again first draws the copies queued
    // from it.
    for (int c0 = by0; c0 < by1; c0 += kChunk) {
        const int c1 = std::min(by1, c0 + kChunk);
        void* dstPixels = nullptr;
        int dstPitch = 0;
        SDL_Rect box{0, 0, bw, c1 - c0};
        if (SDL_LockTexture(turned_, &box, &dstPixels, &dstPitch) != 0) break;
        auto* dst = static_cast<std::uint8_t*>(dstPixels);
        bands_.clear();
        if (scaledOnly) {
            for (int y = c0; y < c1; ++y) {
                const int ty = rows_[std::size_t(y - by0)];
                const auto* in = reinterpret_cast<const std::uint32_t*>(src + std::size_t(ty) * std::size_t(srcPitch));
                auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y - c0) * std::size_t(dstPitch));
                if (plain)
                    for (int i = 0; i < bw; ++i) out[i] = in[columns_[std::size_t(i)]];
                else
                    for (int i = 0; i < bw; ++i) out[i] = modulate(in[columns_[std::size_t(i)]]);
            }
            bands_.push_back({bx0, c0, bw, c1 - c0});
        }
        for (int band = c0; band < c1 && !scaledOnly; band += kBand) {
            const int rows = std::min(kBand, c1 - band);
            int lo = bx1, hi = bx0;
            for (int r = 0; r < rows; ++r)
                for (int t = 0; t < 2; ++t) {
                    Span sp{0, 0};
                    if (tris[t].valid) {
                        const TurnedSpan row = tris[t].Row(band + r);
                        sp = {std::max(row.x0, bx0), std::min(row.x1, bx1)};
                        if (sp.x1 <= sp.x0) sp = {0, 0};
                    }
                    spans_[std::size_t(2 * r + t)] = sp;
                    if (sp.x1 > sp.x0) {
                        lo = std::min(lo, sp.x0);
                        hi = std::max(hi, sp.x1);
                    }
                }
            if (hi <= lo) continue;
            for (int r = 0; r < rows; ++r) {
                const int y = band + r;
                auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y - c0) * std::size_t(dstPitch)) - bx0;
                std::fill(out + lo, out + hi, 0u);
                for (int t = 0; t < 2; ++t) {
                    const Span sp = spans_[std::size_t(2 * r + t)];
                    if (sp.x1 <= sp.x0) continue;
                    const TurnedTriangle& tri = tris[t];
                    // Texel positions in 16.16 fixed point along the row, from the row's first pixel.
                    constexpr double kOne = 65536.0;
                    const double ur = tri.u0 + y * tri.dudy + sp.x0 * tri.dudx, vr = tri.v0 + y * tri.dvdy + sp.x0 * tri.dvdx;
                    std::int64_t fu = std::llround(ur * kOne), fv = std::llround(vr * kOne);
                    const std::int64_t du = std::llround(tri.dudx * kOne), dv = std::llround(tri.dvdx * kOne);
                    for (int x = sp.x0; x < sp.x1; ++x, fu += du, fv += dv) {
                        const int tx = std::clamp(int(fu >> 16), rx0, rx1);
                        const int ty = std::clamp(int(fv >> 16), ry0, ry1);
                        std::uint32_t p;
                        std::memcpy(&p, src + std::size_t(ty) * std::size_t(srcPitch) + std::size_t(tx) * 4, 4);
                        out[x] = plain ? p : modulate(p);
                    }
                }
            }
            bands_.push_back({lo, band, hi - lo, rows});
        }
        SDL_UnlockTexture(turned_);
        for (const Band& b : bands_) {
            const SDL_Rect from{b.x - bx0, b.y - c0, b.w, b.h}, to{b.x, b.y, b.w, b.h};
            SDL_RenderCopy(renderer_, turned_, &from, &to);
        }
    }
    SDL_UnlockTexture(tex);
    CountTurned(sx, sy, indices, indexCount);
    return true;
}

bool DrawList::DrawFlat(const DrawVertex* v, int vertexCount, const int* indices, int indexCount) {
    // SDL's software renderer blends a flat rectangle at well over a nanosecond a pixel: a
    // full-screen wash or veil cost more than the whole scene under it. Upright rectangles of
    // one colour are blended here instead, with SDL's own arithmetic for a blended fill.
    constexpr int kMinPixels = 64 * 64;   // smaller ones cost little either way
    if (!snap_ || vertexCount != 4 || indexCount != 6) return false;
    const std::uint32_t colour = Pack(v[0].color * tint_);
    for (int i = 1; i < 4; ++i)
        if (Pack(v[i].color * tint_) != colour) return false;
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || indices[i] >= 4) return false;
    int sx[4], sy[4];
    const float h = float(height_);
    for (int i = 0; i < 4; ++i) {
        Vector2 p = v[i].position;
        if (preScale_ != 1) p = (p - preAbout_) * preScale_ + preAbout_;
        sx[i] = int(std::lround(std::clamp(p.x * scale_ + offX_, -1e6f, 1e6f)));
        sy[i] = int(std::lround(std::clamp(h - (p.y * scale_ + offY_), -1e6f, 1e6f)));
    }
    // The corners must go round the rectangle and the two triangles must tile it.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (sx[i] != sx[j] && sy[i] != sy[j]) return false;
    }
    const int x0 = *std::min_element(sx, sx + 4), x1 = *std::max_element(sx, sx + 4);
    const int y0 = *std::min_element(sy, sy + 4), y1 = *std::max_element(sy, sy + 4);
    std::int64_t area2 = 0;
    for (int t = 0; t < indexCount; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        area2 += std::llabs(std::int64_t(sx[b] - sx[a]) * (sy[c] - sy[a]) - std::int64_t(sy[b] - sy[a]) * (sx[c] - sx[a]));
    }
    if (area2 != 2 * std::int64_t(x1 - x0) * (y1 - y0) || area2 < 2 * kMinPixels) return false;
    Flush();   // what came before goes under it
    RasterTarget target;
    if (!SoftwareTargetOf(renderer_, target)) return false;
    // Packed as SDL_Color (r, g, b, a in memory); the screen's pixels are ARGB words.
    const std::uint32_t argb = (colour & 0xFF000000u) | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
    FillLikeSdl(target, x0, y0, x1, y1, argb);
    CountTurned(sx, sy, indices, indexCount);
    return true;
}

void DrawList::CountTurned(const int* sx, const int* sy, const int* indices, int indexCount) {
    ++drawCalls_;
    triangles_ += 2;
    for (int t = 0; t < indexCount; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        const float pa[2] = {float(sx[a]), float(sy[a])}, pb[2] = {float(sx[b]), float(sy[b])}, pc[2] = {float(sx[c]), float(sy[c])};
        covered_ += ScreenArea(pa, pb, pc, float(width_), float(height_));
    }
}

void DrawList::DrawTurnedInto(const RasterTarget& target, const std::uint8_t* src, int srcPitch, const void* triangles,
                              bool scaledOnly, const std::uint32_t* colour, Band box, const int texels[4]) {
    // Texel for texel what the band path puts into its texture, then blended as SDL blends its
    // copies: pixels outside both triangles are the band's clear ones, which a copy leaves alone.
    const auto* tris = static_cast<const TurnedTriangle*>(triangles);
    const int bx0 = box.x, bx1 = box.x + box.w, rx0 = texels[0], rx1 = texels[1], ry0 = texels[2], ry1 = texels[3];
    const int x0 = std::max(bx0, target.clipX0), x1 = std::min(bx1, target.clipX1);
    const int y0 = std::max(box.y, target.clipY0), y1 = std::min(box.y + box.h, target.clipY1);
    if (x1 <= x0 || y1 <= y0) return;
    // The tint in the pixels' own order (ARGB), for modulating a run at a time.
    std::uint32_t tint = 0xFFFFFFFFu;
    if (colour) tint = (*colour & 0xFF000000u) | ((*colour & 0xFFu) << 16) | (*colour & 0xFF00u) | ((*colour >> 16) & 0xFFu);
    constexpr int kRun = 256;
    std::uint32_t run[kRun];
    // A turned picture is walked in strips of screen columns: along a row its texels cross
    // many texture rows, and the next row comes back to nearly the same ones while they are
    // still in the cache.
    constexpr int kStrip = 128;
    const int strip = scaledOnly ? x1 - x0 : kStrip;
    for (int cx0 = x0; cx0 < x1; cx0 += strip) {
        const int cx1 = std::min(x1, cx0 + strip);
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* out = target.pixels + std::ptrdiff_t(y + target.originY) * target.stride + target.originX;
            if (scaledOnly) {
                const int ty = rows_[std::size_t(y - box.y)];
                const auto* in = reinterpret_cast<const std::uint32_t*>(src + std::size_t(ty) * std::size_t(srcPitch));
                // A few texels stretched across (a sky that is one vertical gradient) that are all
                // one colour draw as that colour: filled where opaque, nothing where clear.
                const int ca = columns_[std::size_t(cx0 - bx0)], cb = columns_[std::size_t(cx1 - 1 - bx0)];
                if (std::abs(cb - ca) < 16) {
                    const int lo = std::min(ca, cb), hi = std::max(ca, cb);
                    bool same = true;
                    for (int t = lo + 1; t <= hi && same; ++t) same = in[t] == in[lo];
                    std::uint32_t one = in[lo];
                    if (same && colour) ModulateLikeCopy(&one, 1, tint);
                    if (same && (one >> 24) == 0xFFu) {
                        std::fill(out + cx0, out + cx1, one);
                        continue;
                    }
                    if (same && (one >> 24) == 0) continue;
                }
                for (int x = cx0; x < cx1; x += kRun) {
                    const int n = std::min(kRun, cx1 - x);
                    const int* col = columns_.data() + (x - bx0);
                    for (int i = 0; i < n; ++i) run[i] = in[col[i]];
                    if (colour) ModulateLikeCopy(run, n, tint);
                    BlendLikeCopy(out + x, run, n);
                }
                continue;
            }
            TurnedSpan sp[2];
            for (int t = 0; t < 2; ++t) {
                sp[t] = {0, 0};
                if (!tris[t].valid) continue;
                const TurnedSpan row = tris[t].Row(y);
                sp[t] = {std::max(row.x0, bx0), std::min(row.x1, bx1)};
                if (sp[t].x1 <= sp[t].x0) sp[t] = {0, 0};
            }
            for (int t = 0; t < 2; ++t) {
                if (sp[t].x1 <= sp[t].x0) continue;
                const TurnedTriangle& tri = tris[t];
                // 16.16 texel positions stepped from the span's first pixel, as the band path steps.
                constexpr double kOne = 65536.0;
                const double ur = tri.u0 + y * tri.dudy + sp[t].x0 * tri.dudx, vr = tri.v0 + y * tri.dvdy + sp[t].x0 * tri.dvdx;
                const std::int64_t fu0 = std::llround(ur * kOne), fv0 = std::llround(vr * kOne);
                const std::int64_t du = std::llround(tri.dudx * kOne), dv = std::llround(tri.dvdx * kOne);
                // Where both triangles claim a pixel (only a folded quad does) the second one's texel is the one drawn.
                TurnedSpan pieces[2] = {{std::max(sp[t].x0, cx0), std::min(sp[t].x1, cx1)}, {0, 0}};
                if (t == 0 && sp[1].x1 > sp[1].x0 && sp[1].x0 < sp[0].x1 && sp[0].x0 < sp[1].x1) {
                    pieces[1] = {std::max(sp[1].x1, pieces[0].x0), pieces[0].x1};
                    pieces[0].x1 = std::min(pieces[0].x1, sp[1].x0);
                }
                for (const TurnedSpan& piece : pieces)
                    for (int x = piece.x0; x < piece.x1; x += kRun) {
                        const int n = std::min(kRun, piece.x1 - x);
                        std::int64_t fu = fu0 + du * (x - sp[t].x0), fv = fv0 + dv * (x - sp[t].x0);
                        // Texels step in a straight line: when the run's first and last both lie
                        // inside the picture, every one between does, and none needs clamping.
                        const std::int64_t fuLast = fu + du * (n - 1), fvLast = fv + dv * (n - 1);
                        const auto inside = [](std::int64_t f, int lo, int hi) { return (f >> 16) >= lo && (f >> 16) <= hi; };
                        if (srcPitch % 4 == 0 && inside(fu, rx0, rx1) && inside(fuLast, rx0, rx1) && inside(fv, ry0, ry1) && inside(fvLast, ry0, ry1)) {
                            const auto* picture = reinterpret_cast<const std::uint32_t*>(src);
                            const std::size_t stride = std::size_t(srcPitch) / 4;
                            for (int i = 0; i < n; ++i, fu += du, fv += dv)
                                run[i] = picture[std::size_t(fv >> 16) * stride + std::size_t(fu >> 16)];
                            if (colour) ModulateLikeCopy(run, n, tint);
                            BlendLikeCopy(out + x, run, n);
                            continue;
                        }
                        for (int i = 0; i < n; ++i, fu += du, fv += dv) {
                            const int tx = std::clamp(int(fu >> 16), rx0, rx1);
                            const int ty = std::clamp(int(fv >> 16), ry0, ry1);
                            std::uint32_t p;
                            std::memcpy(&p, src + std::size_t(ty) * std::size_t(srcPitch) + std::size_t(tx) * 4, 4);
                            run[i] = p;
                        }
                        if (colour) ModulateLikeCopy(run, n, tint);
                        BlendLikeCopy(out + x, run, n);
                    }
            }
        }
    }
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
