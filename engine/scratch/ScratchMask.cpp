#include "engine/scratch/ScratchMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

void MaskDirtyRect::Include(int ax0, int ay0, int ax1, int ay1) {
    if (ax1 <= ax0 || ay1 <= ay0) return;
    if (empty()) {
        *this = {ax0, ay0, ax1, ay1};
        return;
    }
    x0 = std::min(x0, ax0);
    y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
}

ScratchMask::ScratchMask(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      texels_(static_cast<std::size_t>(width_) * height_, kCovered) {}

namespace {

// Erased texels among n bytes. A stamp's rows are tens to hundreds of texels and a finger sample
// visits hundreds of rows over several cards, so this runs sixteen texels at a time where it can.
int CountErased(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    long long count = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    while (i + 16 <= n) {
        __m128i acc = zero;  // per-byte counters, folded before they can wrap
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        for (std::size_t b = 0; b < blocks; ++b, i += 16)
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
        total = _mm_add_epi64(total, _mm_sad_epu8(acc, zero));
    }
    count = _mm_cvtsi128_si64(total) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total));
#endif
    for (; i < n; ++i) count += p[i] == ScratchMask::kErased;
    return static_cast<int>(count);
}

struct Span {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    void Add(float a, float b) {
        if (a > b) std::swap(a, b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    bool empty() const { return lo > hi; }
};

// x range where a*x + b lies in [lo, hi]; false when empty.
bool LinearRange(float a, float b, float lo, float hi, float& xl, float& xr) {
    if (std::fabs(a) < 1e-7f) {
        if (b < lo || b > hi) return false;
        xl = -std::numeric_limits<float>::infinity();
        xr = std::numeric_limits<float>::infinity();
        return true;
    }
    xl = (lo - b) / a;
    xr = (hi - b) / a;
    if (xl > xr) std::swap(xl, xr);
    return true;
}

void CircleSpan(Vector2 c, float r, float y, Span& s) {
    float dy = y - c.y;
    float q = r * r - dy * dy;
    if (q < 0) return;
    float half = std::sqrt(q);
    s.Add(c.x - half, c.x + half);
}

}  // namespace

int ScratchMask::Stamp(Vector2 centre, float radius) { return Stroke(centre, centre, radius); }

int ScratchMask::Stroke(Vector2 from, Vector2 to, float radius) {
    if (!(radius > 0) || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y))
        return 0;
    // Only the rows of the capsule's bounding box are visited, and in each row only its span.
    const float top = std::min(from.y, to.y) - radius;
    const float bottom = std::max(from.y, to.y) + radius;
    const int j0 = std::max(0, static_cast<int>(std::ceil(top - 0.5f)));
    const int j1 = std::min(height_ - 1, static_cast<int>(std::floor(bottom - 0.5f)));
    if (j0 > j1) return 0;

    const Vector2 d = to - from;
    const float len = d.magnitude();
    const bool hasBody = len > 1e-6f;
    const Vector2 u = hasBody ? d / len : Vector2{1, 0};
    const Vector2 n{-u.y, u.x};

    int newly = 0;
    int dx0 = width_, dx1 = 0, dy0 = height_, dy1 = 0;
    for (int j = j0; j <= j1; ++j) {
        const float y = static_cast<float>(j) + 0.5f;
        Span s;
        CircleSpan(from, radius, y, s);
        if (hasBody) {
            CircleSpan(to, radius, y, s);
            // The body: along the segment within [0, len], across it within [-r, r].
            float al, ar, cl, cr;
            if (LinearRange(u.x, (y - from.y) * u.y - from.x * u.x, 0, len, al, ar) &&
                LinearRange(n.x, (y - from.y) * n.y - from.x * n.x, -radius, radius, cl, cr)) {
                float l = std::max(al, cl), r = std::min(ar, cr);
                if (l <= r) s.Add(l, r);
            }
        }
        if (s.empty()) continue;
        // Texel i is inside when its centre i + 0.5 is.
        const float fl = std::ceil(s.lo - 0.5f), fr = std::floor(s.hi - 0.5f);
        if (fr < 0 || fl > static_cast<float>(width_ - 1)) continue;
        const int i0 = std::max(0, static_cast<int>(fl));
        const int i1 = std::min(width_ - 1, static_cast<int>(fr));
        if (i0 > i1) continue;
        std::uint8_t* p = texels_.data() + static_cast<std::size_t>(j) * width_;
        const std::size_t span = static_cast<std::size_t>(i1 - i0 + 1);
        const int rowNew = static_cast<int>(span) - CountErased(p + i0, span);
        if (rowNew) std::memset(p + i0, kErased, span);
        if (rowNew) {
            newly += rowNew;
            dx0 = std::min(dx0, i0);
            dx1 = std::max(dx1, i1 + 1);
            dy0 = std::min(dy0, j);
            dy1 = std::max(dy1, j + 1);
        }
    }
    erased_ += newly;
    if (newly) dirty_.Include(dx0, dy0, dx1, dy1);
    return newly;
}

void ScratchMask::Fill() {
    std::fill(texels_.begin(), texels_.end(), kErased);
    erased_ = texelCount();
    dirty_.Include(0, 0, width_, height_);
}

void ScratchMask::Reset() {
    std::fill(texels_.begin(), texels_.end(), kCovered);
    erased_ = Recount();
    dirty_.Include(0, 0, width_, height_);
}

int ScratchMask::Recount() const {
    return CountErased(texels_.data(), texels_.size());
}

float ScratchMask::erasedFraction() const {
    return static_cast<float>(static_cast<double>(erased_) / static_cast<double>(texelCount()));
}

MaskDirtyRect ScratchMask::TakeDirty() {
    MaskDirtyRect r = dirty_;
    dirty_ = {};
    return r;
}

}  // namespace engine
