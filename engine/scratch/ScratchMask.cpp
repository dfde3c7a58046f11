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

namespace {

#if defined(__SSE2__)
// Erased texels among 16-byte blocks, summed with SAD: each erased byte adds 255.
inline __m128i ErasedSad(__m128i v) { return _mm_sad_epu8(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_setzero_si128()); }
inline long long SadTotal(__m128i t) {
    return (_mm_cvtsi128_si64(t) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(t, t))) / 255;
}
#endif

// Erased texels among n bytes, sixteen at a time where it can.
int CountErased(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    long long count = 0;
#if defined(__SSE2__)
    __m128i total = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
        total = _mm_add_epi64(total, ErasedSad(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
    count = SadTotal(total);
#endif
    for (; i < n; ++i) count += p[i] == ScratchMask::kErased;
    return static_cast<int>(count);
}

// Erases texels [0, n) of p and returns how many of them were still covered. Works in whole
// 16-byte blocks: a span shorter than a block reads and writes back the bytes after it, which
// the mask's padding keeps inside its buffer.
int EraseSpan(std::uint8_t* p, std::size_t n) {
#if defined(__SSE2__)
    // 16 set bytes then 16 clear ones: a window into it selects the first or last k lanes.
    alignas(16) static constexpr std::uint8_t kLanes[48] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    const __m128i zero = _mm_setzero_si128();
    if (n < 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + 32 - n));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const long long erased = SadTotal(_mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, zero), first), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_andnot_si128(first, v));
        return static_cast<int>(static_cast<long long>(n) - erased);
    }
    __m128i total = zero;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        total = _mm_add_epi64(total, ErasedSad(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), zero);
    }
    if (const std::size_t rest = n - i) {
        // The last block ends at n and overlaps the one before: only its last `rest` lanes count.
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + rest));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, zero), last), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), zero);
    }
    return static_cast<int>(static_cast<long long>(n) - SadTotal(total));
#else
    const int newly = static_cast<int>(n) - CountErased(p, n);
    if (newly) std::memset(p, ScratchMask::kErased, n);
    return newly;
#endif
}

// Texels whose centres lie in [lo, hi] on a row of `width`: the first and last, or false.
// The same as rounding the ends inwards and clamping to the row, without converting a value
// that does not fit in an int.
inline bool TexelRange(float lo, float hi, int width, int& i0, int& i1) {
    if (!(lo <= hi)) return false;
    const float vl = lo - 0.5f, vr = hi - 0.5f;
    const float last = static_cast<float>(width - 1);
    if (vr < 0 || vl > last) return false;
    if (vl <= 0) {
        i0 = 0;
    } else {
        i0 = static_cast<int>(vl);
        if (static_cast<float>(i0) < vl) ++i0;
    }
    i1 = vr >= last ? width - 1 : static_cast<int>(vr);
    return i0 <= i1;
}

// A brush's extent on a run of rows, kept per row so the rows can be worked out four at a time.
struct RowSpans {
    static constexpr int kBatch = 4;
    alignas(16) float lo[kBatch], hi[kBatch];      // the whole capsule
    alignas(16) float cLo[kBatch], cHi[kBatch];    // the circle at the stroke's start alone
};

// The brush shape of one stroke. Every row's extent is worked out with the same float
// operations in the same order as a row at a time would, so the texels it takes are exactly
// those whose centres a row-by-row evaluation puts inside.
struct Capsule {
    Vector2 from, to;
    float radius, len;
    bool hasBody;
    Vector2 u, n;

    // x range where a*x + b lies in [lo, hi] for the rows' b; ok is false where empty.
    static void LinearRange4(float a, const float* b, float lo, float hi, float* xl, float* xr, bool* ok) {
        if (std::fabs(a) < 1e-7f) {
            for (int k = 0; k < RowSpans::kBatch; ++k) {
                ok[k] = !(b[k] < lo || b[k] > hi);
                xl[k] = -std::numeric_limits<float>::infinity();
                xr[k] = std::numeric_limits<float>::infinity();
            }
            return;
        }
        for (int k = 0; k < RowSpans::kBatch; ++k) {
            float l = (lo - b[k]) / a, r = (hi - b[k]) / a;
            if (l > r) std::swap(l, r);
            xl[k] = l;
            xr[k] = r;
            ok[k] = true;
        }
    }

    static void Add(float& lo, float& hi, float a, float b) {
        if (a > b) std::swap(a, b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }

    void Rows(int j, RowSpans& out) const {
        constexpr int K = RowSpans::kBatch;
        const float inf = std::numeric_limits<float>::infinity();
        float y[K], q[K], half[K];
        for (int k = 0; k < K; ++k) {
            y[k] = static_cast<float>(j + k) + 0.5f;
            out.lo[k] = inf;
            out.hi[k] = -inf;
            out.cLo[k] = inf;
            out.cHi[k] = -inf;
        }
        for (int k = 0; k < K; ++k) {
            const float dy = y[k] - from.y;
            q[k] = radius * radius - dy * dy;
        }
        for (int k = 0; k < K; ++k) half[k] = std::sqrt(std::max(q[k], 0.0f));
        for (int k = 0; k < K; ++k)
            if (!(q[k] < 0)) {
                Add(out.lo[k], out.hi[k], from.x - half[k], from.x + half[k]);
                out.cLo[k] = out.lo[k];
                out.cHi[k] = out.hi[k];
            }
        if (!hasBody) return;
        for (int k = 0; k < K; ++k) {
            const float dy = y[k] - to.y;
            q[k] = radius * radius - dy * dy;
        }
        for (int k = 0; k < K; ++k) half[k] = std::sqrt(std::max(q[k], 0.0f));
        for (int k = 0; k < K; ++k)
            if (!(q[k] < 0)) Add(out.lo[k], out.hi[k], to.x - half[k], to.x + half[k]);
        // The body: along the segment within [0, len], across it within [-r, r].
        float ba[K], bc[K], al[K], ar[K], cl[K], cr[K];
        bool oka[K], okc[K];
        for (int k = 0; k < K; ++k) {
            ba[k] = (y[k] - from.y) * u.y - from.x * u.x;
            bc[k] = (y[k] - from.y) * n.y - from.x * n.x;
        }
        LinearRange4(u.x, ba, 0, len, al, ar, oka);
        LinearRange4(n.x, bc, -radius, radius, cl, cr, okc);
        for (int k = 0; k < K; ++k) {
            if (!oka[k] || !okc[k]) continue;
            const float l = std::max(al[k], cl[k]), r = std::min(ar[k], cr[k]);
            if (l <= r) Add(out.lo[k], out.hi[k], l, r);
        }
    }
};

}  // namespace

ScratchMask::ScratchMask(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      texels_(static_cast<std::size_t>(width_) * height_ + kPadding, kCovered) {}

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

    Capsule cap;
    cap.from = from;
    cap.to = to;
    cap.radius = radius;
    const Vector2 d = to - from;
    cap.len = d.magnitude();
    cap.hasBody = cap.len > 1e-6f;
    cap.u = cap.hasBody ? d / cap.len : Vector2{1, 0};
    cap.n = {-cap.u.y, cap.u.x};

    // A finger's stroke starts where its last one ended: that dab is bare already on the rows
    // both strokes visited, unless the mask was covered again since.
    const bool chained = last_.valid && last_.end.x == from.x && last_.end.y == from.y && last_.radius == radius;
    const int knownJ0 = chained ? std::max(j0, last_.j0) : 1, knownJ1 = chained ? std::min(j1, last_.j1) : 0;

    int newly = 0;
    int dx0 = width_, dx1 = 0, dy0 = height_, dy1 = 0;
    RowSpans rows;
    for (int jb = j0; jb <= j1; jb += RowSpans::kBatch) {
        cap.Rows(jb, rows);
        for (int k = 0; k < RowSpans::kBatch && jb + k <= j1; ++k) {
            const int j = jb + k;
            int i0, i1;
            if (!TexelRange(rows.lo[k], rows.hi[k], width_, i0, i1)) continue;
            std::uint8_t* p = texels_.data() + static_cast<std::size_t>(j) * width_;
            int k0, k1, rowNew = 0;
            if (j >= knownJ0 && j <= knownJ1 && TexelRange(rows.cLo[k], rows.cHi[k], width_, k0, k1)) {
                if (k0 > i0) rowNew += EraseSpan(p + i0, static_cast<std::size_t>(k0 - i0));
                if (i1 > k1) rowNew += EraseSpan(p + k1 + 1, static_cast<std::size_t>(i1 - k1));
            } else {
                rowNew = EraseSpan(p + i0, static_cast<std::size_t>(i1 - i0 + 1));
            }
            if (rowNew) {
                newly += rowNew;
                dx0 = std::min(dx0, i0);
                dx1 = std::max(dx1, i1 + 1);
                dy0 = std::min(dy0, j);
                dy1 = std::max(dy1, j + 1);
            }
        }
    }
    erased_ += newly;
    if (newly) dirty_.Include(dx0, dy0, dx1, dy1);
    last_ = {true, to, radius, j0, j1};
    return newly;
}

void ScratchMask::Fill() {
    std::fill(texels_.begin(), texels_.begin() + texelCount(), kErased);
    erased_ = texelCount();
    dirty_.Include(0, 0, width_, height_);
}

void ScratchMask::Reset() {
    std::fill(texels_.begin(), texels_.end(), kCovered);
    last_ = {};
    erased_ = Recount();
    dirty_.Include(0, 0, width_, height_);
}

int ScratchMask::Recount() const {
    return CountErased(texels_.data(), static_cast<std::size_t>(texelCount()));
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
