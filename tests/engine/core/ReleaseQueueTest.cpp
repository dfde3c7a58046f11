// What a scene change lets go of goes back over the frames after it, a little each frame, and
// all at once on a low-memory notice.
#include "engine/core/ReleaseQueue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/platform/HostBridge.h"
#include "engine/render/Texture.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(ReleaseQueueTest, EachStepLetsGoOfAtLeastOneInOrderAndFlushOfAll) {
    testing_support::TestWorld world;
    std::vector<int> gone;
    auto item = [&](int n) { return std::shared_ptr<const void>(new int(n), [&gone](const void* p) {
                                 gone.push_back(*static_cast<const int*>(p));
                                 delete static_cast<const int*>(p);
                             }); };
    for (int n = 1; n <= 4; ++n) ReleaseQueue::Later(item(n));
    ReleaseQueue::Later(nullptr);   // nothing to hold: not queued
    EXPECT_EQ(ReleaseQueue::pending(), 4u);
    ReleaseQueue::Step(0);   // no time at all still lets one go
    EXPECT_EQ(gone, (std::vector<int>{1}));
    ReleaseQueue::Step(1000);
    EXPECT_EQ(gone, (std::vector<int>{1, 2, 3, 4}));
    ReleaseQueue::Later(item(5));
    ReleaseQueue::Later(item(6));
    ReleaseQueue::Flush();
    EXPECT_EQ(gone, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ReleaseQueue::pending(), 0u);
}

// A scene's unload trims the caches over the next frames: the dropped art is out of the cache
// at once (nothing finds it) and goes within a few frames; a low-memory notice lets go of what
// is still queued there and then.
TEST(ReleaseQueueTest, TrimmedArtLeavesTheCacheAtOnceAndGoesOverTheNextFrames) {
    testing_support::TestWorld world;
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/art.svg";
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#f00"/></svg>)";
    std::weak_ptr<Texture> first = TextureCache::Svg(path, 1.0f);
    std::weak_ptr<Texture> second = TextureCache::Svg(path, 2.0f);
    ASSERT_FALSE(first.expired());
    TextureCache::Trim(Release::OverNextFrames);
    EXPECT_EQ(TextureCache::size(), 0u);
    EXPECT_FALSE(first.expired()) << "let go of in the trimming frame";
    world.Frames(3);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());

    std::weak_ptr<Texture> third = TextureCache::Svg(path, 1.0f);
    TextureCache::Trim(Release::OverNextFrames);
    ASSERT_FALSE(third.expired());
    HostBridge::SimulateLowMemory();
    MainThread::Drain();   // where a frame hears of the notice, before its own step
    EXPECT_TRUE(third.expired());
    EXPECT_EQ(ReleaseQueue::pending(), 0u);
}
