// The mask's brush, its running erased count and its fill/reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scratch/ScratchMask.h"

using namespace engine;

namespace {

struct StrokeCase {
    Vector2 from, to;
    float radius;
};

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
            double best = 1e30, slack = 0;
            for (auto& s : strokes) {
                double d = DistanceToSegment(x + 0.5, y + 0.5, s) - s.radius;
                if (d < best) best = d, slack = 1e-3 * std::max(1.0f, s.radius);
            }
            bool expectErased = best <= 0;
            if (std::fabs(best) <= slack) continue;
            bad += expectErased != (m.at(x, y) == ScratchMask::kErased);
        }
    return bad;
}

}  // namespace

TEST(ScratchMaskTest, RunningCountMatchesRecountAndReferenceAfterEveryStroke) {
    struct Sequence {
        std::string name;
        std::vector<StrokeCase> strokes;
    };
    std::vector<StrokeCase> slow;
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
    m.TakeDirty();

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
    EXPECT_EQ(m.Stroke({0, 0}, {64, 32}, 5), 0);
    m.Reset();
    EXPECT_EQ(m.erasedFraction(), 0.0f);
    EXPECT_EQ(m.Recount(), 0);
    MaskDirtyRect all = m.TakeDirty();
    EXPECT_EQ(all.x1 - all.x0, 64);
    EXPECT_EQ(all.y1 - all.y0, 32);
    m.Stamp({32, 16}, 4);
    EXPECT_EQ(m.erasedCount(), m.Recount());
    EXPECT_GT(m.erasedCount(), 0);
}

TEST(ScratchMaskTest, StrokesOutsideOrMalformedEraseNothing) {
    ScratchMask m(32, 32);
    const std::vector<StrokeCase> table = {
        {{-50, -50}, {-10, -40}, 5}, {{40, 10}, {80, 20}, 7}, {{10, 10}, {20, 20}, 0}, {{10, 10}, {20, 20}, -3},
        {{NAN, 10}, {20, 20}, 3},    {{10, 10}, {INFINITY, 20}, 3},
    };
    for (auto& s : table) EXPECT_EQ(m.Stroke(s.from, s.to, s.radius), 0);
    EXPECT_EQ(m.erasedCount(), 0);
    EXPECT_EQ(m.Recount(), 0);
}
