// A stopped routine releases what its frame owns.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestWorld.h"

using namespace engine;

namespace {
struct Holder : Component {
    Routine Wait(std::shared_ptr<int> p) {
        // Owning state stays in the frame; the condition captures a reference to it.
        co_await WaitUntil{[&p] { return *p > 0; }};
        ++*p;
    }
};
}  // namespace

TEST(RoutineCaptureTest, StoppedOrFinishedRoutinesReleaseTheirFrames) {
    testing_support::TestWorld w;
    auto* h = GameObject::Create("h")->AddComponent<Holder>();
    auto stopped = std::make_shared<int>(0);
    auto finished = std::make_shared<int>(0);
    h->StartCoroutine(h->Wait(stopped));
    auto* h2 = GameObject::Create("h2")->AddComponent<Holder>();
    h2->StartCoroutine(h2->Wait(finished));
    w.Frames(2);
    EXPECT_EQ(stopped.use_count(), 2);
    DestroyImmediate(h->gameObject());
    EXPECT_EQ(stopped.use_count(), 1);
    *finished = 1;
    w.Frames(2);
    EXPECT_EQ(*finished, 2);
    EXPECT_EQ(finished.use_count(), 1);
}
