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
// 16-byte blocks: the last, partial one reads and writes back the bytes after the span
// unchanged, which the mask's padding keeps inside its buffer.
inline int EraseSpan(std::uint8_t* p, std::size_t n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Covered texels, summed with SAD: each adds 255.
    __m128i total = zero;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_andnot_si128(_mm_cmpeq_epi8(_mm_loadu_si128(q), zero),
                                                                   _mm_set1_epi8(-1)), zero));
        _mm_storeu_si128(q, zero);
    }
    if (const std::size_t rest = n - i) {
        // 16 set bytes then 16 clear ones: the window at 16 - rest selects the first `rest` lanes.
        alignas(16) static constexpr std::uint8_t kLanes[32] = {
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + 16 - rest));
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i v = _mm_loadu_si128(q);
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_andnot_si128(_mm_cmpeq_epi8(v, zero), lanes), zero));
        _mm_storeu_si128(q, _mm_andnot_si128(lanes, v));
    }
    return static_cast<int>(SadTotal(total));
#else
    const int newly = static_cast<int>(n) - CountErased(p, n);
    if (newly) std::memset(p, ScratchMask::kErased, n);
    return newly;
#endif
}

// Texels whose centres lie in [lo, hi] on a row of `width`: the first and last, or false.
// The same as rounding the ends inwards and clamping to the row, without converting a value
// that does not fit in an int.
[[maybe_unused]] inline bool TexelRange(float lo, float hi, int width, int& i0, int& i1) {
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

// Texel ranges [i0, i1] (empty where i0 > i1) of four rows, worked out at once.
struct RowSpans {
    static constexpr int kBatch = 4;
    const int* row;
    int *i0, *i1;
};

// The brush shape of one stroke. Every row's extent is worked out with the same float
// operations in the same order as a row at a time would, so the texels it takes are exactly
// those whose centres a row-by-row evaluation puts inside.
struct Capsule {
    Vector2 from, to;
    float radius, len;
    bool hasBody;
    Vector2 u, n;
    int width;

#if defined(__SSE2__)
    // m ? a : b, lane by lane.
    static __m128 Select(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    // Widens [lo, hi] to take in [a, b] (a <= b, or NaN, which leaves it alone) where `valid`.
    static void Add(__m128& lo, __m128& hi, __m128 a, __m128 b, __m128 valid) {
        lo = Select(_mm_and_ps(valid, _mm_cmplt_ps(a, lo)), a, lo);
        hi = Select(_mm_and_ps(valid, _mm_cmplt_ps(hi, b)), b, hi);
    }
    static void Circle(__m128 y, Vector2 c, float r, __m128& lo, __m128& hi) {
        const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(c.y));
        const __m128 q = _mm_sub_ps(_mm_set1_ps(r * r), _mm_mul_ps(dy, dy));
        const __m128 half = _mm_sqrt_ps(q);  // lanes below zero are not used
        const __m128 cx = _mm_set1_ps(c.x);
        Add(lo, hi, _mm_sub_ps(cx, half), _mm_add_ps(cx, half), _mm_cmpnlt_ps(q, _mm_setzero_ps()));
    }
    // x range where a*x + b lies in [lo, hi], and where it is not empty.
    static void Linear(float a, __m128 b, float lo, float hi, __m128& xl, __m128& xr, __m128& ok) {
        if (std::fabs(a) < 1e-7f) {
            ok = _mm_and_ps(_mm_cmpnlt_ps(b, _mm_set1_ps(lo)), _mm_cmpngt_ps(b, _mm_set1_ps(hi)));
            xl = _mm_set1_ps(-std::numeric_limits<float>::infinity());
            xr = _mm_set1_ps(std::numeric_limits<float>::infinity());
            return;
        }
        const __m128 va = _mm_set1_ps(a);
        const __m128 l = _mm_div_ps(_mm_sub_ps(_mm_set1_ps(lo), b), va);
        const __m128 r = _mm_div_ps(_mm_sub_ps(_mm_set1_ps(hi), b), va);
        const __m128 sw = _mm_cmpgt_ps(l, r);
        xl = Select(sw, r, l);
        xr = Select(sw, l, r);
        ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
    }

    void Rows(const RowSpans& out) const {
        const float inf = std::numeric_limits<float>::infinity();
        const __m128 y = _mm_add_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out.row))),
                                    _mm_set1_ps(0.5f));
        __m128 lo = _mm_set1_ps(inf), hi = _mm_set1_ps(-inf);
        Circle(y, from, radius, lo, hi);
        if (hasBody) {
            Circle(y, to, radius, lo, hi);
            // The body: along the segment within [0, len], across it within [-r, r].
            const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(from.y));
            const __m128 ba = _mm_sub_ps(_mm_mul_ps(dy, _mm_set1_ps(u.y)), _mm_set1_ps(from.x * u.x));
            const __m128 bc = _mm_sub_ps(_mm_mul_ps(dy, _mm_set1_ps(n.y)), _mm_set1_ps(from.x * n.x));
            __m128 al, ar, oka, cl, cr, okc;
            Linear(u.x, ba, 0, len, al, ar, oka);
            Linear(n.x, bc, -radius, radius, cl, cr, okc);
            const __m128 l = Select(_mm_cmplt_ps(al, cl), cl, al);  // the larger, the first on a tie
            const __m128 r = Select(_mm_cmplt_ps(cr, ar), cr, ar);  // the smaller, the first on a tie
            Add(lo, hi, l, r, _mm_and_ps(_mm_and_ps(oka, okc), _mm_cmple_ps(l, r)));
        }
        // TexelRange, four rows at once; every value it converts is clamped into the row first.
        const __m128 half = _mm_set1_ps(0.5f), last = _mm_set1_ps(static_cast<float>(width - 1));
        const __m128 vl = _mm_sub_ps(lo, half), vr = _mm_sub_ps(hi, half);
        const __m128 none = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(lo, hi), _mm_cmplt_ps(vr, _mm_setzero_ps())),
                                      _mm_cmpgt_ps(vl, last));
        const __m128 cl = _mm_min_ps(_mm_max_ps(vl, _mm_setzero_ps()), last);
        const __m128i tl = _mm_cvttps_epi32(cl);
        // Rounds up: one more where the cut-off part was not zero.
        const __m128i i0 = _mm_sub_epi32(tl, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(tl), cl)));
        const __m128i i1 = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(vr, _mm_setzero_ps()), last));
        const __m128i noneI = _mm_castps_si128(none);
        // An empty row gets [0, -1].
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.i0), _mm_andnot_si128(noneI, i0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.i1), _mm_or_si128(_mm_andnot_si128(noneI, i1), noneI));
    }
#else
    static void LinearRange(float a, float b, float lo, float hi, float& xl, float& xr, bool& ok) {
        ok = true;
        if (std::fabs(a) < 1e-7f) {
            ok = !(b < lo || b > hi);
            xl = -std::numeric_limits<float>::infinity();
            xr = std::numeric_limits<float>::infinity();
            return;
        }
        xl = (lo - b) / a;
        xr = (hi - b) / a;
        if (xl > xr) std::swap(xl, xr);
    }
    static void Add(float& lo, float& hi, float a, float b) {
        if (a > b) std::swap(a, b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    static void Circle(float y, Vector2 c, float r, float& lo, float& hi) {
        const float dy = y - c.y;
        const float q = r * r - dy * dy;
        if (q < 0) return;
        const float half = std::sqrt(q);
        Add(lo, hi, c.x - half, c.x + half);
    }

    void Rows(const RowSpans& out) const {
        for (int k = 0; k < RowSpans::kBatch; ++k) {
            const float y = static_cast<float>(out.row[k]) + 0.5f;
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            Circle(y, from, radius, lo, hi);
            if (hasBody) {
                Circle(y, to, radius, lo, hi);
                float al, ar, cl, cr;
                bool oka, okc;
                LinearRange(u.x, (y - from.y) * u.y - from.x * u.x, 0, len, al, ar, oka);
                LinearRange(n.x, (y - from.y) * n.y - from.x * n.x, -radius, radius, cl, cr, okc);
                if (oka && okc) {
                    const float l = std::max(al, cl), r = std::min(ar, cr);
                    if (l <= r) Add(lo, hi, l, r);
                }
            }
            if (!TexelRange(lo, hi, width, out.i0[k], out.i1[k])) out.i0[k] = 0, out.i1[k] = -1;
        }
    }
#endif
};

}  // namespace

ScratchMask::ScratchMask(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      texels_(static_cast<std::size_t>(width_) * height_ + kPadding, kCovered),
      bare_(static_cast<std::size_t>(height_)) {}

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
    cap.width = width_;

    // A row whose known bare run already holds the brush's whole width (with room for rounding)
    // has nothing left to erase, so its span is not worked out at all. The room is only sure
    // for moderate values and for strokes not within a hair of an axis, where the span's ends
    // are well conditioned; other strokes work out every row.
    int needL = 0, needR = -1;
    const float ax = std::fabs(cap.u.x), ay = std::fabs(cap.u.y);
    const bool conditioned = (ax == 0 || ax >= 1e-2f) && (ay == 0 || ay >= 1e-2f);
    const float big = 16384;
    const bool moderate = radius < big && std::fabs(from.x) < big && std::fabs(from.y) < big &&
                          std::fabs(to.x) < big && std::fabs(to.y) < big;
    if (conditioned && moderate) {
        needL = std::max(0, static_cast<int>(std::floor(std::min(from.x, to.x) - radius - 0.5f)) - kRoundingRoom);
        needR = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(from.x, to.x) + radius - 0.5f)) + kRoundingRoom);
    }

    int newly = 0;
    int dx0 = width_, dx1 = 0, dy0 = height_, dy1 = 0;
    // Rows go in chunks: first the ones left to work out, then all their spans (no branch
    // between them, so the divisions overlap), then the erasing.
    constexpr int kChunk = 256, kBatch = RowSpans::kBatch;
    int live[kChunk + kBatch], spanL[kChunk + kBatch], spanR[kChunk + kBatch];
    for (int c0 = j0; c0 <= j1; c0 += kChunk) {
        const int c1 = std::min(j1, c0 + kChunk - 1);
        int count = 0;
        for (int j = c0; j <= c1; ++j) {
            const BareRun& b = bare_[static_cast<std::size_t>(j)];
            live[count] = j;
            count += !(needL <= needR && b.lo <= needL && b.hi >= needR);
        }
        for (int k = count; k < count + kBatch; ++k) live[k] = c0;
        for (int k = 0; k < count; k += kBatch) cap.Rows({live + k, spanL + k, spanR + k});
        for (int k = 0; k < count; ++k) {
            const int j = live[k], i0 = spanL[k], i1 = spanR[k];
            if (i0 > i1) continue;
            std::uint8_t* p = texels_.data() + static_cast<std::size_t>(j) * width_;
            BareRun& b = bare_[static_cast<std::size_t>(j)];
            int rowNew = 0;
            if (b.lo <= b.hi && i0 <= b.hi + 1 && i1 + 1 >= b.lo) {
                // Only the parts outside the row's bare run are counted; the run grows to hold both.
                if (i0 < b.lo) rowNew += EraseSpan(p + i0, static_cast<std::size_t>(b.lo - i0));
                if (i1 > b.hi) rowNew += EraseSpan(p + b.hi + 1, static_cast<std::size_t>(i1 - b.hi));
                b.lo = std::min(b.lo, i0);
                b.hi = std::max(b.hi, i1);
            } else {
                rowNew = EraseSpan(p + i0, static_cast<std::size_t>(i1 - i0 + 1));
                b = {i0, i1};  // the finger is here now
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
    return newly;
}

void ScratchMask::Fill() {
    std::fill(texels_.begin(), texels_.begin() + texelCount(), kErased);
    std::fill(bare_.begin(), bare_.end(), BareRun{0, width_ - 1});
    erased_ = texelCount();
    dirty_.Include(0, 0, width_, height_);
}

void ScratchMask::Reset() {
    std::fill(texels_.begin(), texels_.end(), kCovered);
    std::fill(bare_.begin(), bare_.end(), BareRun{});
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
