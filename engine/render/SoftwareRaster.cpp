#include "engine/render/SoftwareRaster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

struct Registered {
    SDL_Renderer* renderer;
    SDL_Surface* surface;
    SDL_Window* window;   // instead of `surface`: the window's, asked for at every use
};
std::vector<Registered>& Targets() {
    static auto* t = new std::vector<Registered>();   // platforms close after statics may be gone
    return *t;
}

// Rounding half away from zero, as std::llround, without its library call (several a triangle
// add up over a crowd of puppets); out of the plain range it is left to the library.
std::int64_t RoundHalfAway(double v) {
    if (!(std::fabs(v) < 0x1p62)) return std::llround(v);
    const auto t = static_cast<std::int64_t>(v);   // towards zero
    const double f = v - double(t);                // exact
    return t + (f >= 0.5) - (f <= -0.5);
}

// Corners farther out than this are no picture anyone sees; they would only overflow the maths.
constexpr long kMaxCoordinate = 1L << 24;

// An edge from its upper to its lower corner, walked a row at a time: the first pixel whose
// centre is at or right of it. Two triangles sharing the edge walk the same columns from the
// same corners, so they meet with no gap and no overlap. With N = 2(2y + 1 - 2y0)dx - 2dy and
// D = 4dy the column is x0 + ceil(N / D), kept as a quotient and remainder (no division a row).
struct Edge {
    std::int64_t x0 = 0, y0 = 0, dx = 0, dy = 0;   // dy > 0 when walked
    std::int64_t q = 0, r = 0, D = 1, stepQ = 0, stepR = 0;   // N = q D - r, 0 <= r < D
    void Start(std::int64_t y) {
        D = 4 * dy;
        const std::int64_t n = 2 * (2 * y + 1 - 2 * y0) * dx - 2 * dy;
        // Divisions in floating point (far cheaper than 64-bit integer ones a triangle),
        // made exact by the remainders.
        // Truncated (no library call): the remainder loops below settle it either way.
        q = static_cast<std::int64_t>(double(n) / double(D));
        r = q * D - n;
        while (r < 0) r += D, ++q;
        while (r >= D) r -= D, --q;
        // One row adds 4 dx to N: stepQ whole D and stepR more (floor division).
        const std::int64_t s = 4 * dx;
        stepQ = static_cast<std::int64_t>(double(s) / double(D));
        stepR = s - stepQ * D;
        while (stepR < 0) stepR += D, --stepQ;
        while (stepR >= D) stepR -= D, ++stepQ;
    }
    std::int64_t column() const { return x0 + q; }
    void Next() {
        q += stepQ;
        r -= stepR;
        // Without a branch: which way it goes is as good as random, row to row.
        const std::int64_t borrow = r >> 63;
        r += D & borrow;
        q -= borrow;
    }
};
Edge MakeEdge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    if (by < ay) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    Edge e;
    e.x0 = ax;
    e.y0 = ay;
    e.dx = bx - ax;
    e.dy = by - ay;
    return e;
}

std::uint32_t RgbaToArgb(std::uint32_t t) {   // bytes r, g, b, a in memory (little-endian)
    return (t & 0xFF00FF00u) | ((t & 0xFFu) << 16) | ((t >> 16) & 0xFFu);
}

// dst * (255 - a) / 255 on all four channels, two at a time.
std::uint32_t Fade(std::uint32_t d, std::uint32_t inv) {
    std::uint32_t rb = (d & 0x00FF00FFu) * inv, ag = ((d >> 8) & 0x00FF00FFu) * inv;
    rb = ((rb + 0x00800080u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + 0x00800080u + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// A premultiplied texel times a straight colour: channels by colour x alpha, alpha by alpha.
// `k` holds the four factors in 1/65536 (a, r, g, b).
std::uint32_t Modulate(std::uint32_t s, const std::uint32_t k[4]) {
    const std::uint32_t a = ((s >> 24) * k[0] + 0x8000u) >> 16, r = (((s >> 16) & 0xFFu) * k[1] + 0x8000u) >> 16,
                        g = (((s >> 8) & 0xFFu) * k[2] + 0x8000u) >> 16, b = ((s & 0xFFu) * k[3] + 0x8000u) >> 16;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void Factors(std::uint32_t argb, std::uint32_t k[4]) {
    const std::uint32_t a = argb >> 24;
    k[0] = (a * 65536u + 127u) / 255u;
    for (int i = 1; i < 4; ++i) {
        const std::uint32_t c = (argb >> (8 * (3 - i))) & 0xFFu;
        k[i] = static_cast<std::uint32_t>((std::uint64_t(c) * a * 65536u + 32512u) / 65025u);
    }
}

std::uint32_t PackFloat(const float c[4]) {
    auto b = [](float v) { return static_cast<std::uint32_t>(RoundHalfAway(std::clamp(v, 0.0f, 255.0f))); };
    return (b(c[0]) << 24) | (b(c[1]) << 16) | (b(c[2]) << 8) | b(c[3]);
}

#if defined(__SSE2__)
// Four texels over four screen pixels, source-over, untinted: the common case of a puppet
// drawn in its own colours. Texels come in as RGBA bytes, go out as ARGB.
// px * k / 255, rounded, per 16-bit word (both at most 255).
__m128i Scale255(__m128i px16, __m128i k) {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(px16, k), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

__m128i RgbaToArgbFour(__m128i raw) {
    return _mm_or_si128(_mm_and_si128(raw, _mm_set1_epi32(int(0xFF00FF00u))),
                        _mm_or_si128(_mm_and_si128(_mm_slli_epi32(raw, 16), _mm_set1_epi32(0x00FF0000)),
                                     _mm_and_si128(_mm_srli_epi32(raw, 16), _mm_set1_epi32(0xFF))));
}

// Four premultiplied ARGB pixels over four screen pixels.
[[gnu::always_inline]] inline void OverFour(std::uint32_t* dst, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_srli_epi32(s, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
        return;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), alpha);
    const __m128i inv2 = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));   // per pixel: two words
    const __m128i lo = Scale255(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(inv2, inv2));
    const __m128i hi = Scale255(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(inv2, inv2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi8(s, _mm_packus_epi16(lo, hi)));
}

// Four texels (RGBA bytes) over four screen pixels, source-over; `tint` (null: none) holds the
// colour's factors as words b, g, r, a twice, each channel's already times the alpha.
[[gnu::always_inline]] inline void BlendFour(std::uint32_t* dst, __m128i raw, const __m128i* tint, bool argb) {
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(raw, 24), zero)) == 0xFFFF) return;
    __m128i s = argb ? raw : RgbaToArgbFour(raw);
    if (tint) s = _mm_packus_epi16(Scale255(_mm_unpacklo_epi8(s, zero), *tint), Scale255(_mm_unpackhi_epi8(s, zero), *tint));
    OverFour(dst, s);
}
#endif

#if defined(__SSE2__)
// Four texels' indices from their 16.16 coordinates, all inside an atlas under 32768 texels a
// side: the whole parts as 16-bit halves, row by stride plus column in one multiply-add.
__m128i TexelIndices(__m128i fu, __m128i fv, __m128i strideAndOne) {
    const __m128i uv = _mm_or_si128(_mm_srli_epi32(fu, 16), _mm_and_si128(fv, _mm_set1_epi32(int(0xFFFF0000u))));
    return _mm_madd_epi16(uv, strideAndOne);
}

__m128i FetchFour(const std::uint32_t* texels, __m128i indices) {
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), indices);
    auto one = [&](int i) {
        std::int32_t raw;
        std::memcpy(&raw, texels + at[i], 4);
        return _mm_cvtsi32_si128(raw);
    };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(0), one(1)), _mm_unpacklo_epi32(one(2), one(3)));
}
#endif

struct Tri {
    std::int64_t x[3], y[3];
};

void DrawTriangle(const RasterTarget& t, const RasterImage& img, const RasterVertex* p[3]) {
    Tri tri;
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(p[i]->x) <= float(kMaxCoordinate)) || !(std::fabs(p[i]->y) <= float(kMaxCoordinate))) return;
        const std::int64_t x = RoundHalfAway(p[i]->x), y = RoundHalfAway(p[i]->y);
        if (x < -kMaxCoordinate || x > kMaxCoordinate || y < -kMaxCoordinate || y > kMaxCoordinate) return;
        tri.x[i] = x;
        tri.y[i] = y;
    }
    const std::int64_t det = (tri.x[1] - tri.x[0]) * (tri.y[2] - tri.y[0]) - (tri.x[2] - tri.x[0]) * (tri.y[1] - tri.y[0]);
    if (det == 0) return;
    // Top, middle and bottom corners.
    int o[3] = {0, 1, 2};
    auto above = [&](int a, int b) { return tri.y[a] != tri.y[b] ? tri.y[a] < tri.y[b] : tri.x[a] < tri.x[b]; };
    if (above(o[1], o[0])) std::swap(o[0], o[1]);
    if (above(o[2], o[1])) std::swap(o[1], o[2]);
    if (above(o[1], o[0])) std::swap(o[0], o[1]);
    const std::int64_t yTop = tri.y[o[0]], yMid = tri.y[o[1]], yBot = tri.y[o[2]];
    const std::int64_t rowBegin = std::max<std::int64_t>(yTop, t.clipY0), rowEnd = std::min<std::int64_t>(yBot, t.clipY1);
    if (rowBegin >= rowEnd) return;
    Edge longEdge = MakeEdge(tri.x[o[0]], tri.y[o[0]], tri.x[o[2]], tri.y[o[2]]);
    Edge upper = MakeEdge(tri.x[o[0]], tri.y[o[0]], tri.x[o[1]], tri.y[o[1]]);
    Edge lower = MakeEdge(tri.x[o[1]], tri.y[o[1]], tri.x[o[2]], tri.y[o[2]]);
    // Is the middle corner left of the long edge?
    const std::int64_t side = (tri.x[o[2]] - tri.x[o[0]]) * (tri.y[o[1]] - tri.y[o[0]]) -
                              (tri.y[o[2]] - tri.y[o[0]]) * (tri.x[o[1]] - tri.x[o[0]]);
    const bool midLeft = side > 0;

    // Affine texture (and colour) gradients over the screen, from the first corner.
    const double inv = 1.0 / double(det);
    const double ex1 = double(tri.x[1] - tri.x[0]), ey1 = double(tri.y[1] - tri.y[0]);
    const double ex2 = double(tri.x[2] - tri.x[0]), ey2 = double(tri.y[2] - tri.y[0]);
    auto gradient = [&](double a0, double a1, double a2, double& ddx, double& ddy) {
        ddx = ((a1 - a0) * ey2 - (a2 - a0) * ey1) * inv;
        ddy = ((a2 - a0) * ex1 - (a1 - a0) * ex2) * inv;
    };
    double dudx, dudy, dvdx, dvdy;
    gradient(p[0]->u, p[1]->u, p[2]->u, dudx, dudy);
    gradient(p[0]->v, p[1]->v, p[2]->v, dvdx, dvdy);
    const bool flat = p[0]->argb == p[1]->argb && p[0]->argb == p[2]->argb;
    const bool white = flat && p[0]->argb == 0xFFFFFFFFu;
    if (flat && (p[0]->argb >> 24) == 0) return;
    std::uint32_t k[4] = {};
    if (!white) Factors(p[0]->argb, k);
#if defined(__SSE2__)
    __m128i tintWords = _mm_setzero_si128();
    if (flat && !white) {
        const std::uint32_t c = p[0]->argb, a = c >> 24;
        auto f = [a](std::uint32_t ch) { return short((ch * a + 127) / 255); };
        const short fa = short(a), fr = f((c >> 16) & 0xFFu), fg = f((c >> 8) & 0xFFu), fb = f(c & 0xFFu);
        tintWords = _mm_set_epi16(fa, fr, fg, fb, fa, fr, fg, fb);
    }
#endif
    double dcdx[4] = {}, dcdy[4] = {}, c0[4] = {};
    if (!flat)
        for (int i = 0; i < 4; ++i) {
            const int sh = 8 * (3 - i);
            const double a0 = (p[0]->argb >> sh) & 0xFFu, a1 = (p[1]->argb >> sh) & 0xFFu, a2 = (p[2]->argb >> sh) & 0xFFu;
            c0[i] = a0;
            gradient(a0, a1, a2, dcdx[i], dcdy[i]);
        }

    const std::uint32_t* texels = reinterpret_cast<const std::uint32_t*>(img.rgba);
    const std::int32_t maxU = img.width - 1, maxV = img.height - 1;
    const std::int64_t limU = (std::int64_t(img.width) << 16) - 1, limV = (std::int64_t(img.height) << 16) - 1;
    constexpr double kFix = 65536.0;
    const std::int32_t du = static_cast<std::int32_t>(RoundHalfAway(dudx * kFix)), dv = static_cast<std::int32_t>(RoundHalfAway(dvdx * kFix));
    const std::ptrdiff_t texStride = img.width;
    const std::int64_t baseU = RoundHalfAway((p[0]->u + 0.5 * (dudx + dudy)) * kFix), baseV = RoundHalfAway((p[0]->v + 0.5 * (dvdx + dvdy)) * kFix);
    const std::int64_t duy = RoundHalfAway(dudy * kFix), dvy = RoundHalfAway(dvdy * kFix);
    // Every sample lies within the corners' texture coordinates; when those keep a quarter
    // texel from the atlas's sides (more than the fixed-point steps can drift over a screen),
    // no sample needs clamping.
    bool hullInside = true;
    for (int i = 0; i < 3; ++i)
        hullInside = hullInside && p[i]->u >= 0.25f && p[i]->v >= 0.25f && p[i]->u <= float(img.width) - 0.25f &&
                     p[i]->v <= float(img.height) - 0.25f;

#if defined(__SSE2__)
    const bool vectorIndices = img.width < 32768 && img.height < 32768;
    const __m128i strideAndOne = _mm_set1_epi32(int((std::uint32_t(img.width) << 16) | 1u));
    const __m128i laneU = _mm_set_epi32(3 * du, 2 * du, du, 0), laneV = _mm_set_epi32(3 * dv, 2 * dv, dv, 0);
    const __m128i stepU = _mm_set1_epi32(4 * du), stepV = _mm_set1_epi32(4 * dv);
#endif
    // One span: `clamped` when its ends may fall outside the atlas (rounding at a part's rim).
    auto span = [&](std::uint32_t* dst, std::int64_t x0, std::int64_t x1, std::int32_t fu, std::int32_t fv, double py,
                    auto clamped, auto tinted) {
        std::int64_t x = x0;
#if defined(__SSE2__)
        if (!decltype(clamped)::value && (!decltype(tinted)::value || flat)) {
            const __m128i* tint = decltype(tinted)::value ? &tintWords : nullptr;
            if (vectorIndices) {
                __m128i vu = _mm_add_epi32(_mm_set1_epi32(fu), laneU), vv = _mm_add_epi32(_mm_set1_epi32(fv), laneV);
                for (; x + 4 <= x1; x += 4) {
                    BlendFour(dst + x, FetchFour(texels, TexelIndices(vu, vv, strideAndOne)), tint, img.argb);
                    vu = _mm_add_epi32(vu, stepU);
                    vv = _mm_add_epi32(vv, stepV);
                }
                // The last one to three pixels: lanes past the span read the first one's texel
                // and draw nothing.
                if (x < x1 && x + 4 <= t.clipX1) {
                    const __m128i keep = _mm_cmpgt_epi32(_mm_set1_epi32(int(x1 - x)), _mm_set_epi32(3, 2, 1, 0));
                    __m128i at = TexelIndices(vu, vv, strideAndOne);
                    at = _mm_or_si128(_mm_and_si128(keep, at), _mm_andnot_si128(keep, _mm_shuffle_epi32(at, 0)));
                    BlendFour(dst + x, _mm_and_si128(keep, FetchFour(texels, at)), tint, img.argb);
                    return;
                }
                fu = _mm_cvtsi128_si32(vu);
                fv = _mm_cvtsi128_si32(vv);
            }
            for (; x + 4 <= x1; x += 4) {
                // Lanes built in registers: a vector load of four scalar stores would stall.
                __m128i lane[4];
                for (int i = 0; i < 4; ++i, fu += du, fv += dv) {
                    std::int32_t raw;
                    std::memcpy(&raw, texels + std::ptrdiff_t(fv >> 16) * texStride + (fu >> 16), 4);
                    lane[i] = _mm_cvtsi32_si128(raw);
                }
                BlendFour(dst + x, _mm_unpacklo_epi64(_mm_unpacklo_epi32(lane[0], lane[1]), _mm_unpacklo_epi32(lane[2], lane[3])), tint, img.argb);
            }
            // The last one to three pixels as a lane too, padded with clear texels (which leave
            // the pixels they land on as they were), where the row has room for four.
            if (x < x1 && x + 4 <= t.clipX1) {
                __m128i lane[4];
                for (int i = 0; i < 4; ++i, fu += du, fv += dv) {
                    std::int32_t raw = 0;
                    if (x + i < x1) std::memcpy(&raw, texels + std::ptrdiff_t(fv >> 16) * texStride + (fu >> 16), 4);
                    lane[i] = _mm_cvtsi32_si128(raw);
                }
                BlendFour(dst + x, _mm_unpacklo_epi64(_mm_unpacklo_epi32(lane[0], lane[1]), _mm_unpacklo_epi32(lane[2], lane[3])), tint, img.argb);
                return;
            }
        }
#endif
        for (; x < x1; ++x, fu += du, fv += dv) {
            std::int32_t tu = fu >> 16, tv = fv >> 16;
            if constexpr (decltype(clamped)::value) {
                tu = std::clamp(tu, 0, maxU);
                tv = std::clamp(tv, 0, maxV);
            }
            std::uint32_t raw;
            std::memcpy(&raw, texels + std::ptrdiff_t(tv) * texStride + tu, 4);
            if ((raw >> 24) == 0) continue;
            std::uint32_t s = img.argb ? raw : RgbaToArgb(raw);
            if constexpr (decltype(tinted)::value) {
                if (!flat) {
                    float c[4];
                    const double cx = double(x - tri.x[0]) + 0.5;
                    for (int i = 0; i < 4; ++i) c[i] = float(c0[i] + dcdx[i] * cx + dcdy[i] * py);
                    Factors(PackFloat(c), k);
                }
                s = Modulate(s, k);
            }
            const std::uint32_t a = s >> 24;
            std::uint32_t& d = dst[x];
            d = a == 255 ? s : s + Fade(d, 255 - a);
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;

    longEdge.Start(rowBegin);
    if (upper.dy > 0) upper.Start(std::min(rowBegin, yMid));
    if (lower.dy > 0) lower.Start(std::max(rowBegin, yMid));
    for (std::int64_t y = rowBegin; y < rowEnd; ++y) {
        const bool top = y < yMid;
        Edge& shortEdge = top ? upper : lower;
        std::int64_t xl = longEdge.column(), xr = shortEdge.column();
        longEdge.Next();
        shortEdge.Next();
        if (midLeft) std::swap(xl, xr);
        xl = std::max<std::int64_t>(xl, t.clipX0);
        xr = std::min<std::int64_t>(xr, t.clipX1);
        if (xl >= xr) continue;
        const double py = double(y - tri.y[0]) + 0.5;
        // 16.16 fixed point from the first corner's pixel centre; atlases stay far below 32768
        // texels a side, and rows far from the atlas are held to its neighbourhood.
        auto fixedAt = [&](std::int64_t base, std::int64_t dx, std::int64_t dy) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(base + dx * (xl - tri.x[0]) + dy * (y - tri.y[0]), -65536, 32767LL << 16));
        };
        const std::int32_t fu = fixedAt(baseU, du, duy), fv = fixedAt(baseV, dv, dvy);
        bool inside = hullInside;
        if (!inside) {
            const std::int64_t n = xr - xl - 1;
            const std::int64_t endU = fu + std::int64_t(du) * n, endV = fv + std::int64_t(dv) * n;
            inside = fu >= 0 && fv >= 0 && endU >= 0 && endV >= 0 && fu <= limU && fv <= limV && endU <= limU && endV <= limV;
        }
        std::uint32_t* dst = t.pixels + (y + t.originY) * t.stride + t.originX;
#if defined(__SSE2__)
        if (y + 2 < rowEnd) {
            _mm_prefetch(reinterpret_cast<const char*>(dst + 2 * t.stride + xl), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(dst + 2 * t.stride + xr - 1), _MM_HINT_T0);
        }
#endif
        if (white) {
            if (inside) span(dst, xl, xr, fu, fv, py, No{}, No{});
            else span(dst, xl, xr, fu, fv, py, Yes{}, No{});
        } else {
            if (inside) span(dst, xl, xr, fu, fv, py, No{}, Yes{});
            else span(dst, xl, xr, fu, fv, py, Yes{}, Yes{});
        }
    }
}

}  // namespace

void SetSoftwareTarget(SDL_Renderer* renderer, SDL_Surface* surface) {
    auto& t = Targets();
    std::erase_if(t, [renderer](const Registered& r) { return r.renderer == renderer; });
    if (renderer && surface) t.push_back({renderer, surface, nullptr});
}

void SetSoftwareWindow(SDL_Renderer* renderer, SDL_Window* window) {
    auto& t = Targets();
    std::erase_if(t, [renderer](const Registered& r) { return r.renderer == renderer; });
    if (renderer && window) t.push_back({renderer, nullptr, window});
}

bool SoftwareTargetOf(SDL_Renderer* renderer, RasterTarget& out) {
    if (!renderer) return false;
    const Registered* found = nullptr;
    for (const Registered& r : Targets())
        if (r.renderer == renderer) found = &r;
    if (!found) return false;
    if (SDL_GetRenderTarget(renderer) || SDL_RenderIsClipEnabled(renderer)) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    if (sx != 1 || sy != 1) return false;
    SDL_Rect vp;
    SDL_RenderGetViewport(renderer, &vp);
    // A window's surface is made anew when the window is resized; after the flush the renderer
    // has drawn into the current one, which is the one asked for here.
    SDL_Window* window = found->window;
    SDL_Surface* surface = found->surface;
    if (SDL_RenderFlush(renderer) != 0) return false;
    if (window) surface = SDL_GetWindowSurface(window);
    if (!surface || SDL_MUSTLOCK(surface) || !surface->pixels || surface->format->BytesPerPixel != 4) return false;
    const Uint32 f = surface->format->format;
    if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_RGB888) return false;
    out.pixels = static_cast<std::uint32_t*>(surface->pixels);
    out.stride = surface->pitch / 4;
    out.noAlpha = f == SDL_PIXELFORMAT_RGB888;
    out.originX = vp.x;
    out.originY = vp.y;
    out.clipX0 = std::max(0, -vp.x);
    out.clipY0 = std::max(0, -vp.y);
    out.clipX1 = std::min(vp.w, surface->w - vp.x);
    out.clipY1 = std::min(vp.h, surface->h - vp.y);
    return out.clipX0 < out.clipX1 && out.clipY0 < out.clipY1;
}

void ClearSoftwareTarget(SDL_Renderer* renderer) {
    const Registered* found = nullptr;
    for (const Registered& r : Targets())
        if (renderer && r.renderer == renderer) found = &r;
    SDL_Surface* surface = nullptr;
    if (found && !SDL_GetRenderTarget(renderer) && SDL_RenderFlush(renderer) == 0)
        surface = found->window ? SDL_GetWindowSurface(found->window) : found->surface;
    if (!surface || SDL_MUSTLOCK(surface) || !surface->pixels || surface->format->BytesPerPixel != 4 ||
        surface->pitch % 4 != 0) {
        SDL_RenderClear(renderer);
        return;
    }
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    const std::uint32_t colour = SDL_MapRGBA(surface->format, r, g, b, a);
    auto* row = static_cast<std::uint32_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y, row += surface->pitch / 4) {
        int x = 0;
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(int(colour));
        for (; x + 16 <= surface->w; x += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 8), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 12), four);
        }
#endif
        for (; x < surface->w; ++x) row[x] = colour;
    }
}

void RasterTriangles(const RasterTarget& target, const RasterImage& image, const RasterVertex* vertices, int vertexCount,
                     const std::uint32_t* indices, int indexCount) {
    if (!target.pixels || !image.rgba || image.width <= 0 || image.height <= 0) return;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        const RasterVertex* p[3];
        bool ok = true;
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t n = indices[i + j];
            if (n >= static_cast<std::uint32_t>(vertexCount)) ok = false;
            else p[j] = &vertices[n];
        }
        if (ok) DrawTriangle(target, image, p);
    }
}

namespace {
// One pixel as SDL blends it: clear leaves the screen, opaque replaces it, anything between
// takes s*a/256 + d*(255-a)/256 per channel, each truncated, alpha as if the source's were 255.
std::uint32_t BlendOne(std::uint32_t d, std::uint32_t s) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t inv = 255 - a;
    std::uint32_t out = (((0xFFu * a) >> 8) + (((d >> 24) * inv) >> 8)) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((((s >> shift) & 0xFFu) * a) >> 8) + ((((d >> shift) & 0xFFu) * inv) >> 8)) << shift;
    return out;
}
}  // namespace

void BlendLikeCopy(std::uint32_t* dst, const std::uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255), top = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero), opaque = _mm_cmpeq_epi32(alpha, full);
        const int clearBits = _mm_movemask_epi8(clear), opaqueBits = _mm_movemask_epi8(opaque);
        if (clearBits == 0xFFFF) continue;
        if (opaqueBits == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s1 = _mm_or_si128(s, top);
        const __m128i a2 = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i inv2 = _mm_or_si128(_mm_sub_epi32(full, alpha), _mm_slli_epi32(_mm_sub_epi32(full, alpha), 16));
        auto half = [&](__m128i sp, __m128i dp, __m128i a, __m128i inv) {
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sp, a), 8), _mm_srli_epi16(_mm_mullo_epi16(dp, inv), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s1, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a2, a2),
                                _mm_unpacklo_epi32(inv2, inv2));
        const __m128i hi = half(_mm_unpackhi_epi8(s1, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a2, a2),
                                _mm_unpackhi_epi32(inv2, inv2));
        __m128i out = _mm_packus_epi16(lo, hi);
        out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(clear, opaque), out),
                           _mm_or_si128(_mm_and_si128(clear, d), _mm_and_si128(opaque, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < count; ++i) dst[i] = BlendOne(dst[i], src[i]);
}

namespace {
#if defined(__SSE2__)
// x / 255 for every 16-bit lane x up to 65535, exactly: (x * 0x8081) >> 23.
__m128i Div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7); }
#endif
}  // namespace

void FillLikeSdl(const RasterTarget& target, int x0, int y0, int x1, int y1, std::uint32_t argb) {
    x0 = std::max(x0, target.clipX0);
    y0 = std::max(y0, target.clipY0);
    x1 = std::min(x1, target.clipX1);
    y1 = std::min(y1, target.clipY1);
    if (!target.pixels || x1 <= x0 || y1 <= y0) return;
    const std::uint32_t a = argb >> 24, inv = 255 - a;
    if (a == 0 && !target.noAlpha) return;
    // The colour's share of every pixel, alpha included (it adds the colour's own alpha).
    std::uint32_t share[4];
    for (int k = 0; k < 3; ++k) share[k] = (((argb >> (8 * k)) & 0xFFu) * a) / 255;
    share[3] = a;
    const std::uint32_t solid = (share[3] << 24) | (share[2] << 16) | (share[1] << 8) | share[0];
    const std::uint32_t keep = target.noAlpha ? 0x00FFFFFFu : 0xFFFFFFFFu;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = target.pixels + std::ptrdiff_t(y + target.originY) * target.stride + target.originX;
        if (a == 255) {
            std::fill(row + x0, row + x1, argb & keep);
            continue;
        }
        int x = x0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), invs = _mm_set1_epi16(short(inv));
        const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(int(solid)), zero), mask = _mm_set1_epi32(int(keep));
        for (; x + 4 <= x1; x += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), invs)), add);
            const __m128i hi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), invs)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(_mm_packus_epi16(lo, hi), mask));
        }
#endif
        for (; x < x1; ++x) {
            const std::uint32_t d = row[x];
            std::uint32_t out = 0;
            for (int k = 0; k < 4; ++k) out |= ((((d >> (8 * k)) & 0xFFu) * inv) / 255 + share[k]) << (8 * k);
            row[x] = out & keep;
        }
    }
}

void ModulateLikeCopy(std::uint32_t* pixels, int count, std::uint32_t argb) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i by = _mm_unpacklo_epi8(_mm_set1_epi32(int(argb)), zero);
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), by));
        const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), by));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) out |= ((((pixels[i] >> (8 * k)) & 0xFFu) * ((argb >> (8 * k)) & 0xFFu)) / 255) << (8 * k);
        pixels[i] = out;
    }
}

}  // namespace engine
