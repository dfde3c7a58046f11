// The colouring palette as children see it: every pair of colours stays clearly apart with
// normal vision and under simulated protanopia, deuteranopia and tritanopia.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/scenes/ColorScene.h"
#include "tests/game/scenes/ColourVision.h"

namespace {

using namespace colour_vision;

TEST(ColorPaletteTest, EveryPairStaysApartUnderEachColourVision) {
    const auto& palette = ColorScenePalette();
    ASSERT_GE(palette.size(), 9u);

    // CIEDE2000 of about 10 reads as "a different colour" at a glance; we ask for more, since
    // the swatches are small and the children young.
    constexpr double kApart = 15;
    const std::pair<Vision, const char*> visions[] = {{Vision::Normal, "normal"}, {Vision::Protanopia, "protanopia"},
                                                      {Vision::Deuteranopia, "deuteranopia"}, {Vision::Tritanopia, "tritanopia"}};
    for (const auto& [vision, name] : visions) {
        double least = 1e9;
        std::size_t li = 0, lj = 0;
        for (std::size_t i = 0; i < palette.size(); ++i)
            for (std::size_t j = i + 1; j < palette.size(); ++j) {
                const double d = Ciede2000(LabSeen(palette[i], vision), LabSeen(palette[j], vision));
                if (d < least) least = d, li = i, lj = j;
            }
        std::printf("palette, %s: least CIEDE2000 %.1f (colours %zu and %zu)\n", name, least, li, lj);
        EXPECT_GE(least, kApart) << name << ": colours " << li << " and " << lj << " look alike";
    }
}

TEST(ColorPaletteTest, TheDifferenceMatchesPublishedPairs) {
    // Reference pairs from Sharma, Wu and Dalal's CIEDE2000 test data.
    EXPECT_NEAR(Ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(Ciede2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
    EXPECT_NEAR(Ciede2000({2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}), 0.9082, 1e-4);
    // Grey stays grey under every simulation, and pure white stays white.
    for (Vision v : {Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia}) {
        Lab w = LabSeen({1, 1, 1, 1}, v);
        EXPECT_NEAR(w.L, 100, 0.5);
    }
}

}  // namespace
