/*
 * Checks the species definitions twice over: the shipped set as LoadAll returns it, and single
 * JSON texts given to FromJson. The first test holds the content to rules on order, diets, roars
 * and bone pictures. The second shows that FromJson returns false with a reason for a bad text and
 * fills in defaults for what a good text leaves out.
 */
#include "game/catalogue/SO_Dinosaur.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "engine/audio/AudioClip.h"
#include "engine/render/Sprite.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(SpeciesTest, ShippedSpeciesKeepTheRulesTheScenesRelyOn) {
    testing_support::TestWorld world;
    engine::LogCapture log;
    const auto defs = SO_Dinosaur::LoadAll("ScriptableObjects");
    ASSERT_GE(defs.size(), 3u);
    std::set<DinoDiet> diets;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const SO_Dinosaur& d = *defs[i];
        SCOPED_TRACE(d.Name);
        EXPECT_EQ(d.ID, static_cast<int>(i));  // IDs are positions in the museum
        EXPECT_FALSE(d.Name.empty());
        diets.insert(d.Diet);
        ASSERT_TRUE(d.Roar);
        EXPECT_GT(d.Roar->length(), 0.3f);
        EXPECT_GE(d.BoneArt.size(), 4u);
        EXPECT_LE(d.BoneArt.size(), 8u);
        EXPECT_TRUE(d.Bones.empty());  // the definitions hold no pictures; the dig makes them
        for (const std::string& art : d.BoneArt) {
            auto bone = engine::Sprite::FromSvgFile(art);
            EXPECT_TRUE(bone->isSvg()) << art;  // a placeholder means a missing file
        }
    }
    // Comparing whole sets means each of the three diets needs at least one species.
    EXPECT_EQ(diets, (std::set<DinoDiet>{DinoDiet::Meat, DinoDiet::Fish, DinoDiet::Plants}));
    EXPECT_FALSE(log.Contains("skipped"));
    // The elements are pointers, so equality also requires the second load to return the same
    // objects.
    EXPECT_EQ(SO_Dinosaur::LoadAll("ScriptableObjects"), defs);  // the second load keeps the order
}

TEST(SpeciesTest, FileThatIsNotASpeciesIsRefusedWithAReason) {
    // Apart from the first, each text is valid JSON with one fault: a missing or mistyped ID, a
    // missing or unknown diet, a number for Bioma, or a Puppet of the wrong shape.
    const char* bad[] = {"not json", R"({"Name":"A","Diet":"Meat"})", R"({"ID":"0","Diet":"Meat"})",
                         R"({"ID":0,"Diet":"Rocks"})", R"({"ID":0})", R"({"ID":0,"Diet":"Meat","Bioma":7})",
                         R"({"ID":0,"Diet":"Meat","Puppet":"rex"})", R"({"ID":0,"Diet":"Meat","Puppet":{"ColorPosition":[1]}})",
                         R"({"ID":0,"Diet":"Meat","Puppet":{"Slug":"rex","ColorScale":"big"}})"};
    for (const char* text : bad) {
        // Fresh objects each round, so an earlier reason can't pass for this one.
        SO_Dinosaur d;
        std::string error;
        EXPECT_FALSE(SO_Dinosaur::FromJson(text, d, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    SO_Dinosaur ok;
    std::string error;
    ASSERT_TRUE(SO_Dinosaur::FromJson(R"({"ID":3,"Name":"Pip","Diet":"Fish","puzzleShuffles":["a","b"]})", ok, error));
    EXPECT_EQ(ok.Diet, DinoDiet::Fish);
    EXPECT_EQ(ok.puzzleShuffles.size(), 2u);

    SO_Dinosaur placed;
    ASSERT_TRUE(SO_Dinosaur::FromJson(
        R"({"ID":0,"Diet":"Meat","Puppet":{"Slug":"rex","ColorPosition":[-1.2,-3.4],"EatScale":1.05,"BowlOffset":[4.1,0.35]}})", placed, error));
    EXPECT_EQ(placed.Puppet.slug, "rex");
    // The file gives two numbers; z becomes 0.
    EXPECT_EQ(placed.Puppet.colorPosition, engine::Vector3(-1.2f, -3.4f, 0));
    EXPECT_FLOAT_EQ(placed.Puppet.eatScale, 1.05f);
    EXPECT_FLOAT_EQ(placed.Puppet.colorScale, 1.2f);  // the default where the file says nothing
    EXPECT_EQ(placed.Puppet.bowlOffset, engine::Vector2(4.1f, 0.35f));
}

}  // namespace
