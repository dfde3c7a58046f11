// The museum's habitats as their files describe them: skies that are one gradient are kept as
// a few columns of it.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Texture.h"
#include "game/scenes/MuseumContent.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(MuseumContentTest, EveryHabitatsSkyIsPreparedAsAFewColumns) {
    testing_support::TestWorld world;
    const std::vector<std::string> habitats{"BiomaClosed", "Bioma_lulu", "Bioma_pip", "Bioma_rex", "Bioma_sail", "Bioma_trike", "Bioma_zig"};
    for (const std::string& name : habitats) {
        SCOPED_TRACE(name);
        MuseumContent::Habitat h;
        ASSERT_TRUE(MuseumContent::LoadHabitat(name, h));
        // Counted so that a habitat with no matching picture fails below; otherwise the checks
        // inside the loop would simply never run.
        int skies = 0;
        for (const MuseumContent::Picture& p : h.far)
            if (p.art.find("/sky_") != std::string::npos) {
                ++skies;
                // Stops the test here when there is no detail, since the next lines dereference
                // the optional.
                ASSERT_TRUE(p.detail.has_value());
                EXPECT_EQ(p.detail->left + p.detail->right, 0.0f);   // nothing across is kept
                float w = 0, hh = 0;
                // The top and bottom borders together must equal the art's own height, which
                // leaves no row between them to stretch.
                ASSERT_TRUE(TextureCache::SvgSize(p.art, w, hh));
                EXPECT_EQ(p.detail->top + p.detail->bottom, hh);     // every row is
            }
        EXPECT_EQ(skies, 1);
    }
    // The same skies again, now as the sprites made from all the habitats in one call: the texture
    // itself must be narrow, not just its description.
    int skies = 0;
    for (const auto& sprite : MuseumContent::PrepareArt(habitats, {}))
        if (sprite->texture()->name().find("/sky_") != std::string::npos) {
            ++skies;
            EXPECT_LE(sprite->texture()->width(), 4) << sprite->texture()->name();
            EXPECT_TRUE(sprite->sliced());
        }
    // Seven habitats with one sky each, so a sky left out or made twice changes the total.
    EXPECT_EQ(skies, 7);
}
