/*
 * Checks the easing curves as plain functions of progress from 0 to 1, with no clock or objects.
 * EaseValue picks a curve by enum, while the mirror and known-value tests call the curve functions
 * directly through function pointers. End points are compared exactly; inner samples get a small
 * tolerance.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Ease::Default is not listed, as it has its own test below. A new curve must be added here by
// hand to get the end point checks.
const Ease kAll[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,      Ease::InOutQuad, Ease::InSine,
                     Ease::OutSine,   Ease::InOutSine,  Ease::InCirc,       Ease::OutCirc,   Ease::InOutCirc,
                     Ease::InBack,    Ease::OutBack,    Ease::InOutBack,    Ease::InElastic, Ease::OutElastic,
                     Ease::InOutElastic, Ease::InBounce, Ease::OutBounce,   Ease::InOutBounce};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsOutsideTheRange) {
    for (Ease e : kAll) {
        SCOPED_TRACE(int(e));
        EXPECT_EQ(EaseValue(e, 0), 0.0f);
        EXPECT_EQ(EaseValue(e, 1), 1.0f);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
        // Continuous near the ends: no jump when a tween lands.
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.0f, 0.01f);
        // InCirc is steepest here: at 1 - 1e-6 it is still about 0.0014 short of 1, which the 0.01
        // tolerance allows.
        EXPECT_NEAR(EaseValue(e, 1 - 1e-6f), 1.0f, 0.01f);
    }
}

TEST(Ease, InCurvesMirrorOutCurvesAndInOutCurvesArePointSymmetric) {
    struct Pair { float (*in)(float); float (*out)(float); float (*inOut)(float); };
    const Pair pairs[] = {
        {EaseInQuad, EaseOutQuad, EaseInOutQuad},       {EaseInSine, EaseOutSine, EaseInOutSine},
        {EaseInCirc, EaseOutCirc, EaseInOutCirc},       {EaseInBack, EaseOutBack, EaseInOutBack},
        {EaseInElastic, EaseOutElastic, EaseInOutElastic}, {EaseInBounce, EaseOutBounce, EaseInOutBounce},
    };
    for (const Pair& p : pairs) {
        // Samples run from 0.05 to about 0.95, so both t and 1 - t stay inside the range.
        for (float t = 0.05f; t < 1; t += 0.1f) {
            EXPECT_NEAR(p.in(t), 1 - p.out(1 - t), 1e-4f) << t;
            EXPECT_NEAR(p.inOut(t), 1 - p.inOut(1 - t), 1e-4f) << t;
        }
        EXPECT_NEAR(p.inOut(0.5f), 0.5f, 1e-4f);
    }
}

TEST(Ease, KnownValuesOfTheStandardCurves) {
    struct Case { float (*f)(float); float t; float expected; };
    // OutSine at a third is sin(30 degrees) = 0.5, and InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2.
    const Case cases[] = {
        {EaseOutQuad, 0.5f, 0.75f},
        {EaseInQuad, 0.5f, 0.25f},
        {EaseInOutQuad, 0.25f, 0.125f},
        {EaseOutSine, 1.0f / 3, 0.5f},
        {EaseInCirc, 0.6f, 0.2f},
        {EaseOutBounce, 0.5f, 0.765625f},
        // Back with the 1.70158 overshoot dips to -10 % and peaks at +10 %.
        {EaseInBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.f(c.t), c.expected, 1e-5f) << c.t;

    float lowest = 1, highest = 0;
    for (float t = 0; t <= 1; t += 0.001f) {
        lowest = std::min(lowest, EaseInBack(t));
        highest = std::max(highest, EaseOutBack(t));
    }
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(highest, 1.1f, 0.001f);
}

TEST(Ease, DefaultIsOutQuad) {
    EXPECT_EQ(EaseValue(Ease::Default, 0.3f), EaseOutQuad(0.3f));
}

}  // namespace
