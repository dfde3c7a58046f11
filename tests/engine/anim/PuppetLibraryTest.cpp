// A species' atlas is as large as its parts need on the current screen, and no larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "engine/anim/SkeletonArt.h"
#include "engine/core/Log.h"
#include "engine/platform/HeadlessPlatform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The last row and column that hold any ink, counted from the atlas's far edges.
void EmptyMargins(const SkeletonArt& art, int& bottom, int& right) {
    int lastRow = -1, lastColumn = -1;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x)
            if (art.pixels[(static_cast<std::size_t>(y) * art.width + x) * 4 + 3] != 0) {
                lastRow = std::max(lastRow, y);
                lastColumn = std::max(lastColumn, x);
            }
    bottom = art.height - 1 - lastRow;
    right = art.width - 1 - lastColumn;
}

}  // namespace

TEST(PuppetLibraryTest, AnAtlasFitsItsPartsAtTheScreensDensityAndIsMadeAgainWhenTheScreenGrows) {
    testing_support::TestWorld world;
    HeadlessPlatform platform;
    PuppetLibrary::Clear();

    ASSERT_TRUE(platform.Open({.width = 1280, .height = 720}));
    const PuppetAsset small = PuppetLibrary::Load("rex");
    ASSERT_TRUE(small);
    EXPECT_NEAR(small.art->pixelsPerWorld, PuppetLibrary::pixelsPerWorld() * 720 / 1080, 0.01f);
    // Its shelves end at its edges (parts keep a few pixels of padding): no empty power-of-two
    // space is kept.
    int bottom = 0, right = 0;
    EmptyMargins(*small.art, bottom, right);
    EXPECT_LE(bottom, 4);
    EXPECT_LE(right, 4);
    EXPECT_EQ(PuppetLibrary::Load("rex").art, small.art) << "kept while the screen stays";

    ASSERT_TRUE(platform.Open({.width = 1920, .height = 1080}));
    const PuppetAsset large = PuppetLibrary::Load("rex");
    ASSERT_TRUE(large);
    EXPECT_NE(large.art, small.art);
    EXPECT_NEAR(large.art->pixelsPerWorld, PuppetLibrary::pixelsPerWorld(), 0.01f);
    EXPECT_GT(large.art->width, small.art->width);
    EXPECT_EQ(small.art->quads.size(), large.art->quads.size());   // the one held still draws

    // A larger screen asks no more of the atlas than 1080 rows do.
    ASSERT_TRUE(platform.Open({.width = 2560, .height = 1440}));
    EXPECT_EQ(PuppetLibrary::Load("rex").art, large.art);
    PuppetLibrary::Clear();
}

// A scene that goes takes its puppets with it: the library keeps only what something holds.
TEST(PuppetLibraryTest, TrimLetsGoOfPuppetsNothingHoldsAndKeepsRememberingFailures) {
    testing_support::TestWorld world;
    PuppetLibrary::Clear();
    PuppetAsset held = PuppetLibrary::Load("rex");
    ASSERT_TRUE(held);
    std::weak_ptr<const SkeletonArt> dropped = PuppetLibrary::Load("trike").art;
    PuppetLibrary::Trim();
    EXPECT_TRUE(dropped.expired()) << "nothing held the trike";
    EXPECT_EQ(PuppetLibrary::Load("rex").art, held.art) << "the rex is still drawn";
    {
        world.ExpectError("no_such_puppet");
        LogCapture log;   // a missing puppet is reported once, trims or not
        EXPECT_FALSE(PuppetLibrary::Load("no_such_puppet"));
        PuppetLibrary::Trim();
        EXPECT_FALSE(PuppetLibrary::Load("no_such_puppet"));
        EXPECT_EQ(log.Count("no_such_puppet"), 1);
    }
    PuppetLibrary::Clear();
}

// A scene that shows puppets small (the museum) asks for smaller atlases on its own thread;
// one large enough that is already kept serves it, and a full-size load after it gets a full
// atlas again.
TEST(PuppetLibraryTest, ASceneShowingPuppetsSmallGetsSmallerAtlasesUnlessALargerOneIsKept) {
    testing_support::TestWorld world;
    HeadlessPlatform platform;
    PuppetLibrary::Clear();
    ASSERT_TRUE(platform.Open({.width = 1920, .height = 1080}));
    const float full = PuppetLibrary::pixelsPerWorld();
    PuppetAsset small;
    {
        PuppetLibrary::SmallerAtlases scope(0.5f);
        small = PuppetLibrary::Load("rex");
        ASSERT_TRUE(small);
        EXPECT_NEAR(small.art->pixelsPerWorld, full * 0.5f, 0.01f);
        // Another thread is not in the scope.
        PuppetAsset elsewhere;
        std::thread([&] { elsewhere = PuppetLibrary::Load("trike"); }).join();
        EXPECT_NEAR(elsewhere.art->pixelsPerWorld, full, 0.01f);
        // A full atlas already kept serves the small scene.
        EXPECT_EQ(PuppetLibrary::Load("trike").art, elsewhere.art);
        {
            PuppetLibrary::SmallerAtlases inner(0.5f);   // scopes nest
            EXPECT_NEAR(PuppetLibrary::Load("sail").art->pixelsPerWorld, full * 0.25f, 0.01f);
        }
    }
    const PuppetAsset large = PuppetLibrary::Load("rex");
    EXPECT_NE(large.art, small.art);
    EXPECT_NEAR(large.art->pixelsPerWorld, full, 0.01f);
    EXPECT_LT(small.art->width, large.art->width * 0.6f);
    EXPECT_EQ(small.art->quads.size(), large.art->quads.size());
    PuppetLibrary::Clear();
}
