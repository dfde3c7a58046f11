// The mask's brush, its running erased count and its fill/reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/scratch/ScratchMask.h"

using namespace engine;

namespace {

// One brush stroke in mask coordinates, where texel (x, y) has its centre at (x + 0.5, y + 0.5).
// Equal ends make a single round dab.
struct StrokeCase {
    Vector2 from, to;
    float radius;
};

// Projects the point onto the segment's line and clamps t to 0..1, so beyond either end the
// distance is to the end point itself and strokes get round caps. A zero-length stroke takes t =
// 0, which avoids dividing by zero and measures to the dab's centre.
double DistanceToSegment(double px, double py, StrokeCase s) {
    double ax = s.from.x, ay = s.from.y, bx = s.to.x, by = s.to.y;
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// Brute-force reference: every texel whose centre is within the radius of any stroke so far.
// Texels that sit on the brush's rim (within rounding of it) may go either way.
int Mismatches(const ScratchMask& m, const std::vector<StrokeCase>& strokes) {
    int bad = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            // best is the lowest signed distance to a rim over all strokes: negative inside the
            // brush, positive outside it.
            double best = 1e30, slack = 0;
            for (auto& s : strokes) {
                double d = DistanceToSegment(x + 0.5, y + 0.5, s) - s.radius;
                // The tolerance follows the stroke that came nearest. It grows with the radius, as
                // float rounding does: radius 12 allows 0.012 of a texel, and a radius under 1
                // still gets 0.001.
                if (d < best) best = d, slack = 1e-3 * std::max(1.0f, s.radius);
            }
            bool expectErased = best <= 0;
            if (std::fabs(best) <= slack) continue;
            bad += expectErased != (m.at(x, y) == ScratchMask::kErased);
        }
    return bad;
}


// A plain row-at-a-time brush, texel by texel, as the mask's fast one must match exactly:
// the same texels, the same count and the same dirty rectangle.
struct PlainMask {
    // Row-major bytes, 255 for covered and 0 for erased, the same values the mask's rows are
    // compared with. The dirty rectangle grows until a test clears it by hand.
    int w, h;
    std::vector<std::uint8_t> px;
    MaskDirtyRect dirty;
    PlainMask(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height, 255) {}

    // Widens [lo, hi] to take in the span a..b, given in either order. Callers start with lo at
    // +infinity and hi at -infinity, so the first span sets both and an untouched row keeps lo >
    // hi.
    static void Add(float& lo, float& hi, float a, float b) {
        if (a > b) std::swap(a, b);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    // Adds the chord the circle cuts from the row at height y, or nothing when the row misses it.
    // For centre (20, 10), radius 3 and y = 10.5, half is sqrt(8.75), about 2.96, so the chord
    // runs from 17.04 to 22.96.
    static void Circle(Vector2 c, float r, float y, float& lo, float& hi) {
        float dy = y - c.y;
        float q = r * r - dy * dy;
        if (q < 0) return;
        float half = std::sqrt(q);
        Add(lo, hi, c.x - half, c.x + half);
    }
    // Solves lo <= a * x + b <= hi for x. When a is nearly zero the value does not change along
    // the row, so either the whole row qualifies or none of it, and the division is skipped. A
    // negative a turns the bounds round, hence the swap.
    static bool Linear(float a, float b, float lo, float hi, float& xl, float& xr) {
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

    // Erases a capsule, two end circles joined by a rectangle, and returns how many texels were
    // not bare before. The shape is convex, so one span per row describes it fully. The order of
    // the float operations matters, because the results are compared exactly with the mask's.
    int Stroke(Vector2 from, Vector2 to, float radius) {
        const float top = std::min(from.y, to.y) - radius, bottom = std::max(from.y, to.y) + radius;
        // Only rows whose centre j + 0.5 lies between top and bottom count. With top = 7 the first
        // is ceil(6.5) = 7, and with bottom = 13 the last is floor(12.5) = 12.
        const int j0 = std::max(0, static_cast<int>(std::ceil(top - 0.5f)));
        const int j1 = std::min(h - 1, static_cast<int>(std::floor(bottom - 0.5f)));
        const Vector2 d = to - from;
        const float len = d.magnitude();
        // Ends this close together have no dependable direction to divide out, so the stroke
        // becomes one circle round its start.
        const bool body = len > 1e-6f;
        const Vector2 u = body ? d / len : Vector2{1, 0};
        const Vector2 n{-u.y, u.x};
        int newly = 0;
        for (int j = j0; j <= j1; ++j) {
            const float y = static_cast<float>(j) + 0.5f;
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            Circle(from, radius, y, lo, hi);
            if (body) {
                Circle(to, radius, y, lo, hi);
                float al, ar, cl, cr;
                // The rectangle is where two conditions hold at once: the distance along the
                // stroke is within 0..len, and the distance across it is within the radius on
                // either side. Each gives a range of x, and their overlap is the row's part of the
                // body.
                if (Linear(u.x, (y - from.y) * u.y - from.x * u.x, 0, len, al, ar) &&
                    Linear(n.x, (y - from.y) * n.y - from.x * n.x, -radius, radius, cl, cr)) {
                    float l = std::max(al, cl), r = std::min(ar, cr);
                    if (l <= r) Add(lo, hi, l, r);
                }
            }
            if (lo > hi) continue;
            const float fl = std::ceil(lo - 0.5f), fr = std::floor(hi - 0.5f);
            // Tested while still float: a row wholly left or right of the mask is dropped before
            // its bounds are turned into ints and clamped.
            if (fr < 0 || fl > static_cast<float>(w - 1)) continue;
            const int i0 = std::max(0, static_cast<int>(fl)), i1 = std::min(w - 1, static_cast<int>(fr));
            int rowNew = 0;
            for (int i = i0; i <= i1; ++i) {
                std::uint8_t& t = px[static_cast<std::size_t>(j) * w + i];
                rowNew += t != 0;
                t = 0;
            }
            // The rectangle takes in the row's whole clipped span even if only one texel in it was
            // new, with exclusive right and bottom edges. A row that was already bare adds
            // nothing.
            if (rowNew) dirty.Include(i0, j, i1 + 1, j + 1);
            newly += rowNew;
        }
        return newly;
    }
};

}  // namespace

TEST(ScratchMaskTest, RunningCountMatchesRecountAndReferenceAfterEveryStroke) {
    struct Sequence {
        std::string name;
        std::vector<StrokeCase> strokes;
    };
    std::vector<StrokeCase> slow;
    // Sixty short steps, each starting about where the last ended. Their discs overlap almost
    // entirely, so a texel counted twice would soon show in the running total.
    for (int i = 0; i < 60; ++i) slow.push_back({{20.0f + i * 0.7f, 30.0f + i * 0.3f}, {20.7f + i * 0.7f, 30.3f + i * 0.3f}, 6});
    const std::vector<Sequence> table = {
        // One sample at each end of the field: a dab per sample would leave a dotted line.
        {"fast", {{{2, 3}, {197, 96}, 2.5f}, {{190, 5}, {8, 90}, 1.2f}, {{0.5f, 50}, {199.5f, 50}, 0.6f}}},
        {"slow", slow},
        {"edges", {{{-30, -30}, {30, 10}, 12}, {{205, 50}, {180, 120}, 9}, {{-5, 50}, {-5, 60}, 4.5f}, {{0, 0}, {0, 0}, 40}}},
        {"overlapping", {{{50, 50}, {120, 50}, 15}, {{60, 50}, {110, 52}, 14}, {{85, 20}, {85, 80}, 15},
                          {{85, 50}, {85, 50}, 30}, {{50, 50}, {120, 50}, 15}}},
        {"tiny and degenerate", {{{10, 10}, {10, 10}, 0.2f}, {{40.5f, 40.5f}, {40.5f, 40.5f}, 0.5f}, {{70, 70}, {70.001f, 70}, 3}}},
    };
    for (const auto& seq : table) {
        SCOPED_TRACE(seq.name);
        ScratchMask m(200, 100);
        std::vector<StrokeCase> done;
        for (const auto& s : seq.strokes) {
            // The count is checked in three ways: against a full recount, against the number the
            // stroke returned, and, through the texels themselves, against the geometric
            // reference.
            int before = m.erasedCount();
            int newly = m.Stroke(s.from, s.to, s.radius);
            done.push_back(s);
            ASSERT_EQ(m.erasedCount(), m.Recount()) << "after stroke " << done.size();
            EXPECT_EQ(m.erasedCount() - before, newly);
            EXPECT_FLOAT_EQ(m.erasedFraction(), static_cast<float>(m.Recount()) / 20000.0f);
            EXPECT_EQ(Mismatches(m, done), 0) << "after stroke " << done.size();
        }
    }
}

TEST(ScratchMaskTest, FillResetAndDirtyRectangle) {
    ScratchMask m(64, 32);
    EXPECT_EQ(m.erasedFraction(), 0.0f);
    // Drops whatever is dirty from construction, so the next rectangle holds the dab alone.
    m.TakeDirty();

    // The widest rows have centres 0.5 from the dab's centre and reach from 17.04 to 22.96, which
    // takes in texels 17 to 22. With an exclusive right edge that gives 17 and 23, and likewise 7
    // and 13 for the rows.
    m.Stamp({20, 10}, 3);
    MaskDirtyRect d = m.TakeDirty();
    // The rectangle holds the dab and little else.
    EXPECT_EQ(d.x0, 17);
    EXPECT_EQ(d.x1, 23);
    EXPECT_EQ(d.y0, 7);
    EXPECT_EQ(d.y1, 13);
    EXPECT_TRUE(m.TakeDirty().empty());
    m.Stamp({20, 10}, 3);  // nothing new to erase, nothing to upload
    EXPECT_TRUE(m.dirty().empty());

    m.Fill();
    EXPECT_EQ(m.erasedFraction(), 1.0f);
    EXPECT_EQ(m.Recount(), m.texelCount());
    // After a fill there is nothing left to erase, so even a corner-to-corner stroke reports no
    // new texels.
    EXPECT_EQ(m.Stroke({0, 0}, {64, 32}, 5), 0);
    m.Reset();
    EXPECT_EQ(m.erasedFraction(), 0.0f);
    EXPECT_EQ(m.Recount(), 0);
    // Nothing has taken the dirty rectangle since the fill, and the cover has come back
    // everywhere, so it must span the whole mask.
    MaskDirtyRect all = m.TakeDirty();
    EXPECT_EQ(all.x1 - all.x0, 64);
    EXPECT_EQ(all.y1 - all.y0, 32);
    m.Stamp({32, 16}, 4);
    EXPECT_EQ(m.erasedCount(), m.Recount());
    EXPECT_GT(m.erasedCount(), 0);
}

TEST(ScratchMaskTest, StrokesOutsideOrMalformedEraseNothing) {
    ScratchMask m(32, 32);
    // Two strokes end short of the mask: the second starts at x = 40 with radius 7, so it reaches
    // only 33 on a mask 32 wide. The others have a zero or negative radius, or a coordinate that
    // is not finite.
    const std::vector<StrokeCase> table = {
        {{-50, -50}, {-10, -40}, 5}, {{40, 10}, {80, 20}, 7}, {{10, 10}, {20, 20}, 0}, {{10, 10}, {20, 20}, -3},
        {{NAN, 10}, {20, 20}, 3},    {{10, 10}, {INFINITY, 20}, 3},
    };
    for (auto& s : table) EXPECT_EQ(m.Stroke(s.from, s.to, s.radius), 0);
    EXPECT_EQ(m.erasedCount(), 0);
    EXPECT_EQ(m.Recount(), 0);
}

TEST(ScratchMaskTest, BrushMatchesPlainRowByRowBrushExactly) {
    struct Case {
        std::string name;
        int w, h;
        std::vector<StrokeCase> strokes;  // a chain: each starts where the one before ended
    };
    std::vector<Case> table = {
        {"dabs over radii", 97, 61, {}},
        {"past every edge", 53, 37,
         {{{-3, -2}, {-3, -2}, 5}, {{56, 40}, {56, 40}, 6}, {{-9, 18}, {-9, 18}, 9.5f}, {{26, 44}, {26, 44}, 7.25f},
          {{-40, -40}, {90, 80}, 3}, {{0, 0}, {53, 0}, 2}, {{53, 37}, {0, 37}, 2.5f}, {{0, 37}, {0, 0}, 1.5f},
          {{-0.5f, 10}, {-0.5f, 30}, 0.75f}, {{53.5f, 30}, {53.5f, 5}, 0.75f}}},
        {"axis-aligned and steep", 80, 80,
         {{{10, 10.5f}, {70, 10.5f}, 4}, {{70, 10.5f}, {70, 70.5f}, 4}, {{70, 70.5f}, {70.0000001f, 12}, 3},
          {{40, 3}, {40.3f, 77}, 6.5f}, {{5, 40}, {75, 40.2f}, 1.01f}}},
        {"texel-centre radii", 40, 40, {{{20.5f, 20.5f}, {20.5f, 20.5f}, 3}, {{10.5f, 10.5f}, {10.5f, 10.5f}, 0.5f},
                                         {{30, 30.5f}, {30, 30.5f}, 2}}},
    };
    // Dabs of many radii at fractional positions, and a finger's chained samples at the dig's
    // brush sizes, each stroke starting on the bare dab the one before ended with.
    for (int r = 0; r < 24; ++r) {
        // Radii run from 0.3 to about 31.8, from less than a texel to half the mask's height.
        const float radius = 0.3f + r * 1.37f;
        table[0].strokes.push_back({{r * 3.9f + 0.17f, r * 2.3f + 0.61f}, {r * 3.9f + 0.17f, r * 2.3f + 0.61f}, radius});
    }
    for (float radius : {32.4f, 45.36f, 4.6f}) {
        Case chain{"chain r" + std::to_string(radius), 300, 140, {}};
        Vector2 p{-10, 70};
        for (int i = 0; i < 120; ++i) {
            // The 4.1 added at each step carries the chain rightwards by about 490 in all, so it
            // starts left of the 300-wide mask and leaves it on the far side.
            const Vector2 q = p + Vector2{std::sin(i * 0.7f) * 22 + 4.1f, std::cos(i * 1.3f) * 25};
            chain.strokes.push_back({p, q, radius});
            p = q;
        }
        table.push_back(chain);
    }
    // Scrubbing back and forth over one place, where rows are found bare already and skipped,
    // with strokes a hair off an axis among them.
    Case scrub{"scrub", 160, 120, {}};
    for (int i = 0; i < 80; ++i) {
        const float t = static_cast<float>(i);
        const Vector2 a{50 + std::sin(t * 1.7f) * 6, 60 + std::cos(t * 0.9f) * 5};
        // Every fifth stroke is nearly level (40 across, 0.04 down) and the one after it nearly
        // upright. These slopes are small but above the cutoff for a flat one. Each stroke is then
        // repeated backwards over what it has just bared.
        const Vector2 b = i % 5 == 0 ? a + Vector2{40, 40e-3f} : i % 5 == 1 ? a + Vector2{-2e-3f, 30} : a + Vector2{48, std::sin(t) * 9};
        scrub.strokes.push_back({a, b, i % 3 == 0 ? 12.5f : 17.0f});
        scrub.strokes.push_back({b, a, i % 3 == 0 ? 12.5f : 17.0f});
    }
    table.push_back(scrub);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        for (bool partly : {false, true}) {
            ScratchMask fast(c.w, c.h);
            PlainMask plain(c.w, c.h);
            if (partly)  // a mask already scratched here and there
                for (int i = 0; i < 12; ++i) {
                    const Vector2 a{(i * 37 % c.w) + 0.3f, (i * 23 % c.h) + 0.7f}, b = a + Vector2{9.5f, -4.25f};
                    fast.Stroke(a, b, 1.5f + i % 4);
                    plain.Stroke(a, b, 1.5f + i % 4);
                }
            // The scattered strokes left both rectangles dirty. Clearing them makes the first
            // comparison cover the first stroke alone.
            fast.TakeDirty();
            plain.dirty = {};
            for (std::size_t s = 0; s < c.strokes.size(); ++s) {
                const StrokeCase& k = c.strokes[s];
                ASSERT_EQ(fast.Stroke(k.from, k.to, k.radius), plain.Stroke(k.from, k.to, k.radius)) << "stroke " << s;
                const MaskDirtyRect a = fast.TakeDirty(), b = plain.dirty;
                // The plain mask has no call that takes and clears, so its rectangle is emptied
                // here to keep each comparison to one stroke.
                plain.dirty = {};
                ASSERT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << "stroke " << s;
                // Differences are summed so that a stroke makes one assertion, not one for each
                // texel.
                int diff = 0;
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) diff += fast.at(x, y) != plain.px[static_cast<std::size_t>(y) * c.w + x];
                ASSERT_EQ(diff, 0) << "stroke " << s;
            }
            EXPECT_EQ(fast.erasedCount(), fast.Recount());
        }
    }
}

TEST(ScratchMaskTest, ChainedStrokesStayExactAcrossResetAndBrushChanges) {
    // Each stroke starts where the last ended; between them the mask is covered again, erased
    // whole or the brush changes size, so what was known to be bare no longer holds.
    ScratchMask fast(120, 90);
    PlainMask plain(120, 90);
    Vector2 p{30, 40};
    for (int i = 0; i < 60; ++i) {
        const Vector2 q = p + Vector2{std::sin(i * 0.9f) * 9, std::cos(i * 0.4f) * 7};
        // The brush grows to 14 for one stroke in seven and then shrinks back, so a row bared by
        // one size cannot be taken as bared for the other.
        const float radius = i % 7 == 3 ? 14.0f : 8.5f;
        if (i % 10 == 5) {
            fast.Reset();
            std::fill(plain.px.begin(), plain.px.end(), 255);
        }
        // At i = 45 the reset above runs too. The fill comes second in both masks, so both end up
        // bare.
        if (i % 13 == 6) {
            fast.Fill();
            std::fill(plain.px.begin(), plain.px.end(), 0);
        }
        ASSERT_EQ(fast.Stroke(p, q, radius), plain.Stroke(p, q, radius)) << i;
        ASSERT_EQ(fast.erasedCount(), fast.Recount()) << i;
        // Compares the stored bytes row by row, so a texel that is neither fully covered nor fully
        // erased would fail as well.
        for (int y = 0; y < 90; ++y)
            ASSERT_TRUE(std::equal(fast.row(y), fast.row(y) + 120, plain.px.begin() + y * 120)) << i << " row " << y;
        p = q;
    }
}
