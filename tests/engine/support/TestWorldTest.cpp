#include "tests/support/TestWorld.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

using testing_support::TestWorld;

// An error nobody declared fails the test; declared ones, warnings and lines from workers are
// handled as the test says.
TEST(TestWorld, AnErrorLineTheTestDidNotDeclareFailsIt) {
    EXPECT_NONFATAL_FAILURE(
        {
            TestWorld world;
            engine::Log::Error("the save could not be written");
        },
        "the save could not be written");
    EXPECT_NONFATAL_FAILURE(
        {
            TestWorld world;
            std::thread([] { engine::Log::Error("from a worker"); }).join();
        },
        "from a worker");
}

TEST(TestWorld, DeclaredErrorsAndWarningsPass) {
    TestWorld world;
    world.ExpectError("could not be written");
    engine::Log::Error("the save could not be written");
    engine::Log::Warning("a warning is not an error");
    EXPECT_EQ(world.errors().size(), 1u);
}
