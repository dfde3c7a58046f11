/*
 * Checks that trim hooks run in the order they were added, that one may remove another during the
 * run, and that removed ones stay silent.
 */
#include "engine/core/MemoryTrim.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

TEST(MemoryTrimTest, EveryHookRunsOnceInOrderAndRemovedOnesAreSkipped) {
    std::string ran;
    // Read by reference when the first hook runs.
    TrimHookId second = 0;
    const TrimHookId first = AddTrimHook([&] {
        ran += "a";
        RemoveTrimHook(second);  // removed by an earlier hook: not called this time
    });
    second = AddTrimHook([&] { ran += "b"; });
    const TrimHookId third = AddTrimHook([&] { ran += "c"; });
    EXPECT_EQ(AddTrimHook(nullptr), 0u);
    TrimCaches();
    EXPECT_EQ(ran, "ac");
    RemoveTrimHook(first);
    RemoveTrimHook(third);
    ran.clear();
    TrimCaches();
    EXPECT_EQ(ran, "");
}
