// The dig's hint hand: when it comes, where it points and when it goes.
#include "tests/game/dig/DigFixture.h"

#include <cmath>

#include "game/shell/MainGame.h"

namespace dig_test {
namespace {

bool HandShown(const DigSite& s) { return s.hand->_spriteRenderer->enabled(); }

TEST_F(DigTest, HintsComeFiveToSixSecondsAfterTheLastScratchAndNeverWhileScratching) {
    Build({.bones = 4});
    int hints = 0;
    double firstHintAt = -1;
    Vector2 hintAt;
    site.hub->ScratchMe.Add([&](Vector2 p) {
        if (hints++ == 0) firstHintAt = Time::timeAsDouble(), hintAt = p;
    });
    // Scratching over one buried bone or another, every half second, for twelve seconds.
    auto buried = Buried();
    for (int i = 0; i < 24; ++i) {
        Report(buried[static_cast<std::size_t>(i) % buried.size()], 0.1f);
        world.Seconds(0.5);
        ASSERT_EQ(hints, 0) << "hint while scratching, at " << Time::time();
        ASSERT_FALSE(HandShown(site));
    }
    Report(buried[0], 0.2f);
    const double lastScratch = Time::timeAsDouble();
    world.Seconds(6.05);
    ASSERT_GE(hints, 1);
    EXPECT_GE(firstHintAt - lastScratch, 5.0 - 1e-3);
    EXPECT_LE(firstHintAt - lastScratch, 6.0 + 0.02);
    // The hint is at one of the buried bones and the hand shows there.
    bool atABone = false;
    for (Bone* b : buried) atABone |= Vector2::Distance(b->transform()->position(), hintAt) < 1e-4f;
    EXPECT_TRUE(atABone);
}

TEST_F(DigTest, HandShowsOneHintAtATimeAndGoesWhenABuriedBoneIsScratched) {
    Build({.bones = 2});
    TutorialHand* hand = site.hand;
    world.Frame();
    EXPECT_FALSE(HandShown(site));

    site.hub->ScratchMe.Raise({2, 1});
    EXPECT_TRUE(hand->scratching);
    EXPECT_TRUE(HandShown(site));
    world.Seconds(0.5);
    site.hub->ScratchMe.Raise({-3, 2});  // ignored: the hand stays at the first bone
    world.Seconds(0.3);
    Vector3 p = hand->transform()->position();
    EXPECT_LE(std::fabs(p.x - 2), 0.51f);
    EXPECT_LE(std::fabs(p.y - 1), 0.51f);
    EXPECT_NEAR(hand->_spriteRenderer->transform()->localScale().x, 1.0f, 1e-3f);

    // 1 s into the hint the child scratches a buried bone: the hand shrinks away at once.
    world.Seconds(0.2);
    Report(Buried().front(), 0.3f);
    EXPECT_FALSE(hand->scratching);
    world.Seconds(0.25);
    EXPECT_FALSE(HandShown(site));
    Vector3 stopped = hand->transform()->position();
    world.Seconds(1.5);  // the hint's own 2000 ms timer runs out: nothing to see
    EXPECT_FALSE(HandShown(site));
    EXPECT_EQ(hand->transform()->position(), stopped);

    // Left alone, a hint lasts two seconds of real time, then shrinks for 0.2 s.
    site.hub->ScratchMe.Raise({0, 0});
    world.Seconds(1.95);
    EXPECT_TRUE(HandShown(site));
    world.Seconds(0.3);
    EXPECT_FALSE(HandShown(site));
    EXPECT_FALSE(hand->scratching);
}

}  // namespace
}  // namespace dig_test
