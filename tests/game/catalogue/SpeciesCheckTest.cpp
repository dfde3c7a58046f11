// The species content check: the shipped files give every scene that exists what it needs, and
// a broken file is reported by file and field.
#include "game/catalogue/SpeciesCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "engine/core/Resources.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TempDir;
using testing_support::TestWorld;

// Each scene is checked separately, so a failure names the scene whose needs are unmet.
TEST(SpeciesCheckTest, ShippedSpeciesHaveWhatTheExistingScenesNeed) {
    TestWorld world;
    for (const char* scene : {"dig", "characters", "puzzle", "color", "eat", "museum", "inspect"}) {
        SCOPED_TRACE(scene);
        // An empty list of needs would produce no problems and let the check below pass without
        // testing anything.
        ASSERT_FALSE(SpeciesNeedsOf(scene).empty());
        const auto problems = CheckSpecies(SpeciesNeedsOf(scene));
        EXPECT_TRUE(problems.empty()) << Describe(problems);
    }
    EXPECT_TRUE(SpeciesNeedsOf("no such scene").empty());
}

// Builds a small content folder with one sound species and six faulty ones, then compares the
// complete set of reported file and field pairs.
TEST(SpeciesCheckTest, NamesTheFileAndTheFieldOfEachMissingNeed) {
    TestWorld world;
    TempDir root;
    std::filesystem::create_directories(root / "species");
    std::filesystem::create_directories(root / "art/bones");
    std::filesystem::create_directories(root / "puppets");
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before CheckSpecies reads them.
    std::ofstream(root / "art/bones/skull.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
    std::ofstream(root / "art/bones/shape.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
    // An empty object is enough here, as it is for the museum files below: a_good refers to them
    // and is expected to raise no problem.
    std::ofstream(root / "puppets/rex.json") << "{}";
    std::filesystem::create_directories(root / "museum");
    std::ofstream(root / "museum/Bioma_a.json") << "{}";
    std::ofstream(root / "museum/Inspect_a.json") << "{}";
    // Fits a species with one bone: one slot, and two layouts of one entry each, matching two
    // names in puzzleShuffles. An entry may have two or three numbers. Both a_good and c_lost_bone
    // use it, so neither should get a puzzle problem.
    const std::string puzzle = R"("Puzzle":{"Silhouette":"art/bones/shape.svg","Slots":[[0,0]],"Shuffles":[[[1,1,30]],[[2,2]]]})";
    std::ofstream(root / "species/a_good.json")
        << R"({"ID":0,"Diet":"Meat","Bones":["art/bones/skull.svg"],"PuzzleShape":"Shape_a","puzzleShuffles":["S1","S2"],
              "DinoPrefab":"P","UnlockImage":"U","Bioma":"Bioma_a","Inspect":"Inspect_a","Puppet":{"Slug":"rex"},)" << puzzle << "}";
    // Leaves fields empty or out and names a puppet that has no file, which yields nine problems.
    // Without bones there is nothing to count slots or layouts against, so those two are not among
    // them.
    std::ofstream(root / "species/b_bare.json")
        << R"({"ID":1,"Diet":"Fish","PuzzleShape":"","puzzleShuffles":[],"Puppet":{"Slug":"nobody"}})";
    // Differs from the good species in two references, the bone picture and the Bioma, whose files
    // don't exist.
    std::ofstream(root / "species/c_lost_bone.json")
        << R"({"ID":2,"Diet":"Plants","Bones":["art/bones/gone.svg"],"PuzzleShape":"X","puzzleShuffles":["S","T"],
              "DinoPrefab":"P","UnlockImage":"U","Bioma":"Bioma_gone","Inspect":"Inspect_a","Puppet":{"Slug":"rex"},)" << puzzle << "}";
    // A text that can't be read as a species is reported once, by the field that stopped it; its
    // other missing fields are not listed.
    std::ofstream(root / "species/d_no_diet.json") << R"({"ID":3,"Diet":"Rocks"})";
    std::ofstream(root / "species/e_bad_place.json") << R"({"ID":4,"Diet":"Meat","Puppet":{"Slug":"rex","EatScale":"big"}})";
    // Places and layouts that do not match the bones, and a silhouette picture that is missing.
    std::ofstream(root / "species/f_short_puzzle.json")
        << R"({"ID":5,"Diet":"Meat","Bones":["art/bones/skull.svg","art/bones/skull.svg"],"PuzzleShape":"Y",
              "puzzleShuffles":["S1","S2","S3"],"DinoPrefab":"P","UnlockImage":"U","Puppet":{"Slug":"rex"},
              "Puzzle":{"Silhouette":"art/gone.svg","Slots":[[0,0]],"Shuffles":[[[0,0],[1,1]],[[0,0]]]}})";
    std::ofstream(root / "species/g_bad_puzzle.json") << R"({"ID":6,"Diet":"Meat","Puzzle":{"Slots":[[0]]}})";
    // Loading follows this root from here on. It is put back right after the check, before any
    // expectation runs, so that later code reads the shipped content again.
    engine::Resources::SetContentRoot(root.path());

    // The needs of four scenes are joined. Some may occur more than once, which is harmless
    // because the results are gathered in a set.
    std::vector<SpeciesNeed> needs = SpeciesNeedsOf("puzzle");
    for (const char* scene : {"characters", "museum", "inspect"})
        for (SpeciesNeed n : SpeciesNeedsOf(scene)) needs.push_back(n);
    const auto problems = CheckSpecies(needs);
    engine::Resources::SetContentRoot(TestWorld::ContentDir());

    std::set<std::pair<std::string, std::string>> found;
    for (const SpeciesProblem& p : problems) {
        EXPECT_FALSE(p.message.empty());
        found.insert({p.file, p.field});
    }
    // Equality works in both directions: a missed problem fails, and so does an extra one, such as
    // any for a_good. Paths start with content/ even though the files lie in a temporary folder.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"content/species/b_bare.json", "Bones"},
        {"content/species/b_bare.json", "PuzzleShape"},
        {"content/species/b_bare.json", "Puzzle.Silhouette"},
        {"content/species/b_bare.json", "puzzleShuffles"},
        {"content/species/b_bare.json", "Puppet"},
        {"content/species/b_bare.json", "DinoPrefab"},
        {"content/species/b_bare.json", "UnlockImage"},
        {"content/species/b_bare.json", "Bioma"},
        {"content/species/b_bare.json", "Inspect"},
        {"content/species/c_lost_bone.json", "Bioma"},
        {"content/species/c_lost_bone.json", "Bones"},
        {"content/species/d_no_diet.json", "Diet"},
        {"content/species/e_bad_place.json", "Puppet.EatScale"},
        {"content/species/f_short_puzzle.json", "Bioma"},
        {"content/species/f_short_puzzle.json", "Inspect"},
        {"content/species/f_short_puzzle.json", "Puzzle.Silhouette"},
        {"content/species/f_short_puzzle.json", "Puzzle.Slots"},
        {"content/species/f_short_puzzle.json", "Puzzle.Shuffles"},
        {"content/species/g_bad_puzzle.json", "Puzzle.Slots"},
    };
    EXPECT_EQ(found, expected) << Describe(problems);
}

// The Roar field names a recipe file under sounds, so it can fail by being absent or by naming a
// file that isn't there.
TEST(SpeciesCheckTest, ARoarNeedsARecipeThatExists) {
    TestWorld world;
    TempDir root;
    std::filesystem::create_directories(root / "species");
    std::filesystem::create_directories(root / "sounds");
    std::ofstream(root / "sounds/roar_here.json") << R"({"kind": "roar", "size": 0.5})";
    std::ofstream(root / "species/a_heard.json") << R"({"ID":0,"Diet":"Meat","Roar":"roar_here"})";
    std::ofstream(root / "species/b_unnamed.json") << R"({"ID":1,"Diet":"Fish"})";
    // Differs from roar_here by two swapped letters, so the name is filled in but leads to no
    // recipe.
    std::ofstream(root / "species/c_misspelt.json") << R"({"ID":2,"Diet":"Plants","Roar":"roar_hear"})";
    engine::Resources::SetContentRoot(root.path());
    // Asking for this single need keeps the missing bones, puppets and puzzles of these short
    // files out of the result.
    const auto problems = CheckSpecies({SpeciesNeed::Roar});
    engine::Resources::SetContentRoot(TestWorld::ContentDir());

    std::set<std::pair<std::string, std::string>> found;
    for (const SpeciesProblem& p : problems) found.insert({p.file, p.field});
    const std::set<std::pair<std::string, std::string>> expected = {{"content/species/b_unnamed.json", "Roar"},
                                                                    {"content/species/c_misspelt.json", "Roar"}};
    EXPECT_EQ(found, expected) << Describe(problems);
}

}  // namespace
