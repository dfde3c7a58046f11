// The species choice the prepare steps read: the chosen catalogue species alone, and the whole
// catalogue when nothing is chosen or the choice is not one of its definitions.
#include "game/catalogue/SpeciesChoice.h"

#include <gtest/gtest.h>

#include <thread>

#include "game/catalogue/SO_Dinosaur.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TestWorld;

TEST(SpeciesChoiceSlotTest, PreparesTheChosenSpeciesOrTheWholeCatalogue) {
    TestWorld world;
    const auto all = SO_Dinosaur::LoadAll();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(SpeciesChoice::ToPrepare(), all) << "nothing chosen yet";

    SpeciesChoice::Publish(all[1]);
    // Read where prepares read it: on another thread.
    std::vector<const SO_Dinosaur*> seen;
    std::thread([&] { seen = SpeciesChoice::ToPrepare(); }).join();
    EXPECT_EQ(seen, std::vector<const SO_Dinosaur*>{all[1]});

    SO_Dinosaur madeElsewhere;  // e.g. a test's own species: gone before a later prepare
    SpeciesChoice::Publish(&madeElsewhere);
    EXPECT_EQ(SpeciesChoice::ToPrepare(), all);

    SpeciesChoice::Publish(nullptr);
    EXPECT_EQ(SpeciesChoice::Current(), nullptr);
    EXPECT_EQ(SpeciesChoice::ToPrepare(), all);
}

}  // namespace
