/*
 * Checks that a SmallFunction owns its callable properly wherever it is stored, using the use
 * count of a shared_ptr to see captures copied, moved and released.
 */
#include "engine/tween/SmallFunction.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using engine::SmallFunction;

namespace {

// Small captures live inline, large ones on the heap; both must call, move and free their
// captures exactly once.
TEST(SmallFunction, InlineAndBoxedCallablesCallMoveAndReleaseTheirCaptures) {
    auto token = std::make_shared<int>(7);
    std::array<char, 200> bulk{};
    bulk[0] = 3;
    auto small = [token](int x) { return *token + x; };
    auto large = [token, bulk](int x) { return *token + x + bulk[0]; };
    // The 200-byte array makes the second lambda too big for inline storage, so the checks below
    // cover both kinds.
    static_assert(SmallFunction<int(int)>::kInline<decltype(small)>);
    static_assert(!SmallFunction<int(int)>::kInline<decltype(large)>);
    {
        SmallFunction<int(int)> a = small;
        SmallFunction<int(int)> b = large;
        EXPECT_EQ(token.use_count(), 5);  // token, small, large, a, b
        SmallFunction<int(int)> a2 = std::move(a);
        SmallFunction<int(int)> b2 = std::move(b);
        EXPECT_FALSE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(a2(1), 8);
        EXPECT_EQ(b2(1), 11);
        // Moving hands the captures over, so the count stays at five; an extra copy or a missed
        // release would change it.
        EXPECT_EQ(token.use_count(), 5);
        a2 = nullptr;
        EXPECT_EQ(token.use_count(), 4);
    }
    EXPECT_EQ(token.use_count(), 3);
}

TEST(SmallFunction, EmptyAndNullFunctionPointersAreEmpty) {
    SmallFunction<void()> none;
    void (*fp)() = nullptr;
    // A null pointer must give an empty function, not one that looks callable.
    SmallFunction<void()> fromNull = fp;
    EXPECT_FALSE(none);
    EXPECT_FALSE(fromNull);
}

}  // namespace
