// Multicast events, the main-thread queue and random ranges.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/TestWorld.h"

using namespace engine;

TEST(EventTest, HandlerRemovedDuringRaiseIsNotCalled) {
    Event<int> e;
    std::vector<std::string> calls;
    // Captured by reference, since the real token exists only once the second handler has been
    // added.
    EventToken second = 0;
    e.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.Remove(second);
        // A handler added while the event is being raised has to wait for a later raise, so this
        // text must not show up in calls.
        e.Add([&](int) { calls.push_back("added during raise"); });
    });
    second = e.Add([&](int) { calls.push_back("second"); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    Event<> empty;
    empty.Raise();  // nothing happens
    EXPECT_FALSE(empty.HasHandlers());
}

TEST(EventTest, HandlerMayRemoveItself) {
    Event<> e;
    int n = 0;
    EventToken t = 0;
    t = e.Add([&] {
        ++n;
        e.Remove(t);
    });
    e.Raise();
    e.Raise();
    EXPECT_EQ(n, 1);
}

TEST(MainThreadTest, PostedWorkRunsAtTheNextFrameInOrder) {
    testing_support::TestWorld w;
    std::vector<int> order;
    std::thread t([&] {
        for (int i = 0; i < 3; ++i) MainThread::Post([&order, i] { order.push_back(i); });
    });
    // Once joined, all three items are queued, yet none has run: posting from another thread does
    // not execute anything there.
    t.join();
    EXPECT_TRUE(order.empty());
    w.Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(RandomTest, RangesAndSeeding) {
    Random::InitState(7);
    std::vector<int> a;
    for (int i = 0; i < 5; ++i) a.push_back(Random::Range(0, 100));
    Random::InitState(7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Range(0, 100), a[static_cast<std::size_t>(i)]);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3) << "integer ranges exclude the maximum";
        // With three equally likely values, missing 0 in 2000 draws is practically impossible, so
        // the minimum must be included.
        sawMin |= v == 0;
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty integer range gives back its minimum, although the maximum is otherwise excluded.
    EXPECT_EQ(Random::Range(5, 5), 5);
}
