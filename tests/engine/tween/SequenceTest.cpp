/*
 * Runs sequences of tweens and callbacks against a simulated world and checks when each item
 * starts, what value it starts from and where it lands. A test builds its timeline first, then
 * lets game time pass with world.Seconds or world.Frames, and reads the transforms and the
 * recorded events between those steps. Building must come before the first frame, because a
 * running sequence takes no more items. Times in the checks are sums of the steps so far, so
 * changing one wait shifts the checks after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/tween/Tween.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Shared setup: a world to advance, objects to move and a log of named events. Callbacks from Mark
// write into this fixture, so they must not run after it is gone.
class SequenceTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // The position is set before the transform is returned, so a tween made on it afterwards reads
    // this place as its home. Without a parent, local and world positions are the same.
    Transform* Make(const char* name, Vector3 local = {}, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        g->transform()->SetLocalPosition(local);
        return g->transform();
    }
    // Times of named events, in seconds of game time since the test began.
    std::vector<std::pair<std::string, float>> events;
    // The name is copied into the callback, but the time is read when the callback runs, so an
    // event shows when the sequence reached it and not when it was built.
    TweenCallback Mark(std::string name) {
        return [this, name] { events.emplace_back(name, Time::time()); };
    }
};

constexpr float kEps = 1e-4f;
// Callbacks run on whole frames, so event times are compared with a tolerance of one and a half
// frames and not with kEps.
constexpr float kFrame = 1.0f / 60;

// An entry choreography: parts come in from offsets at staggered times while a pickaxe spins in.
struct Entry : SequenceTest {
    Transform *base, *backpack, *pickaxe, *guide;
    int whooshes = 0;
    // turned adds up the signed change of angle between steps, since the angle itself wraps and
    // cannot show full turns. lastAngle must hold the angle from before the first step.
    float turned = 0, lastAngle = 0;
    Sequence seq;
    void Build() {
        Transform* site = Make("site", {0, -2, 0});
        base = Make("Base", {0, 1, 0}, site);
        backpack = Make("BackPack", {3, 1, 0}, site);
        pickaxe = Make("PikeAxe", {-2, 0, 0}, site);
        guide = Make("guide", {4, -3, 0});
        lastAngle = pickaxe->localEulerAngles().z;
        // The pickaxe has three tweens at once, on local y, local x and rotation, so each must
        // leave the others' values alone. The last part to end is the pickaxe's at 0.2 + 1.0 = 1.2
        // s, which sets the length of the sequence.
        seq = Tweens::NewSequence()
                  .At(0, Tweens::MoveLocalY(base, -5, 0.4f, {.ease = Ease::OutBack, .from = From::Offset}))
                  .At(0.2f, Tweens::MoveLocalY(backpack, -5, 0.4f, {.ease = Ease::OutBack, .from = From::Offset}))
                  .At(0.2f, Tweens::MoveLocalY(pickaxe, 12, 1.0f, {.ease = Ease::InCirc, .from = From::Offset}))
                  .At(0.2f, Tweens::MoveLocalX(pickaxe, 20, 1.0f, {.ease = Ease::Linear, .from = From::Offset}))
                  .At(0.2f, Tweens::RotateLocal(pickaxe, {0, 0, 3600}, 1.0f, {.ease = Ease::Linear, .relative = true})
                                .OnStep([this] {
                                    // 3600 degrees in one second is 60 degrees a frame at 60
                                    // frames a second. That is below 180, so DeltaAngle still
                                    // gives the true direction and the sum is right.
                                    const float now = pickaxe->localEulerAngles().z;
                                    turned += DeltaAngle(lastAngle, now);
                                    lastAngle = now;
                                }))
                  .At(0.6f, Tweens::MoveY(guide, -5, 0.5f, {.ease = Ease::OutBack, .from = From::Offset}));
        // Ten calls, at 0.1 s to 1.0 s, placed by time although the parts around them were added
        // earlier.
        for (int i = 1; i <= 10; ++i) seq.CallAt(0.1f * float(i), [this] { ++whooshes; });
    }
};

// With From::Offset the object's own place is the end and place plus offset is the start: the base
// has home y = 1 and offset -5, so it starts at -4 and rises back to 1. The checks fall at 0.15,
// 0.65 and 1.25 s.
TEST_F(Entry, FromOffsetPartsWaitAtTheOffsetUntilTheirPartStartsThenReturnHome) {
    Build();
    // Everything is at its offset as soon as the sequence is built.
    EXPECT_NEAR(base->localPosition().y, 1 - 5, kEps);
    EXPECT_NEAR(backpack->localPosition().y, 1 - 5, kEps);
    EXPECT_NEAR(pickaxe->localPosition().x, -2 + 20, kEps);
    EXPECT_NEAR(pickaxe->localPosition().y, 0 + 12, kEps);
    EXPECT_NEAR(guide->position().y, -3 - 5, kEps);

    world.Seconds(0.15);
    EXPECT_GT(base->localPosition().y, -4);       // already rising
    EXPECT_EQ(backpack->localPosition().y, -4);   // waits below its place until 0.2
    EXPECT_EQ(guide->position().y, -8);           // waits until 0.6
    world.Seconds(0.5);
    EXPECT_GT(guide->position().y, -8);

    world.Seconds(0.6);
    EXPECT_FALSE(seq.active());
    EXPECT_EQ(base->localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(backpack->localPosition(), Vector3(3, 1, 0));
    EXPECT_EQ(pickaxe->localPosition(), Vector3(-2, 0, 0));
    EXPECT_NEAR(guide->position().y, -3, kEps);
    EXPECT_NEAR(turned, 3600, 0.1f);  // exactly ten turns
    EXPECT_NEAR(DeltaAngle(pickaxe->localEulerAngles().z, 0), 0, 1e-2f);
    EXPECT_EQ(whooshes, 10);
}

TEST_F(Entry, APartThatHasEndedDoesNotHoldItsObjectWhileTheSequenceRuns) {
    Build();
    world.Seconds(0.5);  // the base's part ended at 0.4
    base->SetLocalPosition({0, 7, 0});
    // Now at 0.8 s, with the sequence running until 1.2 s. If the ended part still wrote its end
    // value each frame, the base would be back at y = 1.
    world.Seconds(0.3);
    EXPECT_TRUE(seq.active());
    EXPECT_EQ(base->localPosition().y, 7);
}

// The second move starts at 0.5 s from x = 5, so at 1.0 s it is halfway to 8, at 6.5. Had it read
// its start when built, it would be at 4. The tolerance covers one frame of 3 units a second.
TEST_F(SequenceTest, ATweenReadsItsStartWhenTheSequenceReachesIt) {
    Transform* t = Make("bone", {0, 0, 0});
    Tweens::NewSequence()
        .Then(Tweens::MoveLocalX(t, 5, 0.5f))
        .Then(Tweens::MoveLocalX(t, 8, 1, {.ease = Ease::Linear}));
    world.Seconds(1.0);
    EXPECT_NEAR(t->localPosition().x, 6.5f, 0.06f);  // halfway from 5, not from 0
    world.Seconds(0.6);
    EXPECT_EQ(t->localPosition().x, 8);
}

// The board is moved to 2 before its first part starts at 0.3 s, which then goes from 2 to -8. The
// second starts at 0.7 s, the moment the first ends, and goes from -8 to -18, so the first must
// land before the second reads its start.
TEST_F(SequenceTest, RelativePartsAreMeasuredWhenTheyStartInsideTheSequence) {
    Transform* board = Make("Board", {0, 0, 0});
    Transform* paper = Make("paper");
    Tweens::NewSequence()
        .At(0, Tweens::Scale(paper, 0.0f, 0.3f, {.ease = Ease::InBack}))
        .At(0.3f, Tweens::MoveLocalY(board, -10, 0.4f, {.relative = true}))
        .At(0.7f, Tweens::MoveLocalY(board, -10, 0.4f, {.relative = true}));
    world.Seconds(0.1);
    board->SetLocalPosition({0, 2, 0});  // somebody moves it before its part starts
    world.Seconds(1.2);
    EXPECT_NEAR(board->localPosition().y, 2 - 20, kEps);
    EXPECT_EQ(paper->localScale(), Vector3(0, 0, 0));
}

// Then adds at the end, With starts together with the item before it, and Wait moves the end on
// without an item. Here a runs from 0 to 0.5, the wait reaches 0.75, and the delayed move ends at
// 1.0 + 0.2 + 0.1 = 1.3, which is the length. CallAt and At take absolute times, so "inserted"
// runs earlier than calls added before it.
TEST_F(SequenceTest, ThenWithAtWaitAndCallsPlaceItemsOnTheTimeline) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    Sequence s = Tweens::NewSequence()
                     .Call(Mark("start"))
                     .Then(Tweens::MoveLocalX(a, 1, 0.5f).OnBegin(Mark("a begins")).OnFinish(Mark("a ends")))
                     .With(Tweens::MoveLocalX(b, 1, 0.25f).OnBegin(Mark("b begins")))
                     .Wait(0.25f)
                     .Call(Mark("after wait"))
                     .CallAt(0.1f, Mark("inserted"))
                     .At(1.0f, Tweens::MoveLocalY(a, 1, 0.1f, {.delay = 0.2f}).OnBegin(Mark("delayed begins")))
                     .OnFinish(Mark("done"));
    EXPECT_NEAR(s.length(), 1.3f, kEps);
    EXPECT_NEAR(s.duration(), 1.3f, kEps);
    world.Seconds(1.5);
    const std::vector<std::pair<std::string, float>> expected = {
        {"start", 0},        {"a begins", 0},         {"b begins", 0}, {"inserted", 0.1f},
        {"a ends", 0.5f},    {"after wait", 0.75f},   {"delayed begins", 1.2f}, {"done", 1.3f},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].first, expected[i].first);
        EXPECT_NEAR(events[i].second, expected[i].second, 1.5f * kFrame) << expected[i].first;
    }
}

// Both calls share 0.7 s, which is also when the move ends (0.4 + 0.3). Time alone cannot order
// them, so the order of adding decides.
TEST_F(SequenceTest, ExitCallbacksAtTheSameTimeRunInTheOrderAdded) {
    Sequence s = Tweens::NewSequence();
    Transform* guide = Make("guide");
    s.At(0.4f, Tweens::MoveY(guide, -10, 0.3f, {.ease = Ease::InBack}))
        .CallAt(0.7f, Mark("out"))
        .CallAt(0.7f, Mark("next scene"));
    world.Seconds(0.8);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "out");
    EXPECT_EQ(events[1].first, "next scene");
    EXPECT_NEAR(events[0].second, 0.7f, 1.5f * kFrame);
    EXPECT_EQ(guide->position().y, -10);
}

TEST_F(SequenceTest, NestedSequencesRunOneAfterAnotherAndFromValuesApplyAtBuildTime) {
    std::vector<Transform*> pieces;
    Sequence piecesSeq = Tweens::NewSequence();
    for (int i = 0; i < 3; ++i) {
        Transform* p = Make("piece", {float(i), 1, 0});
        pieces.push_back(p);
        // From::Value makes 15 the start and the piece's own y = 1 the end. The pieces start 0.1 s
        // apart and last 1 s, so the inner sequence is 0.2 + 1 = 1.2 s long.
        piecesSeq.At(0.1f * float(i), Tweens::MoveY(p, 15, 1, {.ease = Ease::OutBounce, .from = From::Value}));
        piecesSeq.At(0.1f * float(i), Tweens::ShakeRotation(p, {.strength = {0, 0, 360}, .vibrato = 1, .randomness = 1}, 1));
    }
    Transform* silhouette = Make("silhouette");
    Sequence silhouetteSeq = Tweens::NewSequence().At(0, Tweens::Scale(silhouette, 0.0f, 0.5f, {.from = From::Value}));
    // The inner sequences keep their own timelines and are placed as single items: pieces from 0
    // to 1.2 s, then the silhouette until 1.7 s, when "done" is due.
    Tweens::NewSequence().Call(Mark("fall sound")).Then(piecesSeq).Then(silhouetteSeq).OnFinish(Mark("done"));

    for (Transform* p : pieces) EXPECT_EQ(p->position().y, 15);  // lifted when built
    EXPECT_EQ(silhouette->localScale(), Vector3(0, 0, 0));
    world.Seconds(0.05);
    EXPECT_LT(pieces[0]->position().y, 15);
    EXPECT_EQ(pieces[2]->position().y, 15);  // starts at 0.2
    world.Seconds(1.1);
    EXPECT_EQ(silhouette->localScale(), Vector3(0, 0, 0));  // its turn comes after the pieces (1.2)
    world.Seconds(0.7);
    for (Transform* p : pieces) {
        EXPECT_EQ(p->position().y, 1);
        EXPECT_NEAR(DeltaAngle(p->localEulerAngles().z, 0), 0, 1e-3f);
    }
    EXPECT_EQ(silhouette->localScale(), Vector3(1, 1, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[1].second, 1.7f, 1.5f * kFrame);
}

// One pass lasts 0.4 s. At 0.5 s the restarting one has been put back to its start and is halfway
// along x again, while the yoyo one plays its pass backwards, so y comes down first and x is still
// 1. Three restarts end at the far point, two yoyo passes at the start.
TEST_F(SequenceTest, RestartLoopsRewindAndYoyoLoopsComeBack) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    int calls = 0;
    Tweens::NewSequence({.loops = 3})
        .Then(Tweens::MoveLocalX(a, 1, 0.2f, {.ease = Ease::Linear}))
        .Then(Tweens::MoveLocalY(a, 1, 0.2f, {.ease = Ease::Linear}))
        .Call([&] { ++calls; });
    Tweens::NewSequence({.loops = 2, .loopMode = LoopMode::Yoyo})
        .Then(Tweens::MoveLocalX(b, 1, 0.2f, {.ease = Ease::Linear}))
        .Then(Tweens::MoveLocalY(b, 1, 0.2f, {.ease = Ease::Linear}));
    world.Seconds(0.5);  // a: 0.1 into its second pass; b: 0.1 into its way back
    EXPECT_NEAR(a->localPosition().x, 0.5f, 0.03f);
    EXPECT_EQ(a->localPosition().y, 0);  // rewound
    EXPECT_EQ(b->localPosition().x, 1);
    EXPECT_NEAR(b->localPosition().y, 0.5f, 0.03f);
    world.Seconds(1);
    EXPECT_EQ(a->localPosition(), Vector3(1, 1, 0));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(b->localPosition(), Vector3(0, 0, 0));
}

// A pass of the outer sequence is 0.1 + 0.2 = 0.3 s. The rewind must also reset the inner
// sequence, callback included, so that it starts again at 0.4 s and not at 0.3 s.
TEST_F(SequenceTest, ARestartingSequenceReplaysANestedSequenceFromItsStart) {
    Transform* t = Make("t");
    int innerStarts = 0;
    Sequence inner = Tweens::NewSequence().Call([&] { ++innerStarts; }).Then(Tweens::MoveLocalX(t, 2, 0.2f, {.ease = Ease::Linear}));
    Tweens::NewSequence({.loops = 2}).Wait(0.1f).Then(inner);
    world.Seconds(0.35);  // 0.05 into the second pass: rewound, the inner part not yet begun again
    EXPECT_EQ(t->localPosition().x, 0);
    EXPECT_EQ(innerStarts, 1);
    world.Seconds(0.3);
    EXPECT_EQ(innerStarts, 2);
    EXPECT_EQ(t->localPosition().x, 2);
}

// There is no last pass to jump to, so Complete goes to the end of the pass under way: x reaches 1
// and the call not yet reached runs once.
TEST_F(SequenceTest, CompletingAnEndlessSequenceEndsItsCurrentPass) {
    Transform* t = Make("t");
    int calls = 0;
    Sequence s = Tweens::NewSequence({.loops = -1, .loopMode = LoopMode::Yoyo})
                     .Then(Tweens::MoveLocalX(t, 1, 0.5f))
                     .Call([&] { ++calls; });
    world.Seconds(0.2);
    s.Complete();
    EXPECT_EQ(t->localPosition().x, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.active());
}

// Children are found by their target even inside a sequence, so the kill counts one. Losing both
// children, one killed and one with its target destroyed, must not stop the timeline from reaching
// its end and calling OnFinish.
TEST_F(SequenceTest, KillingAChildsTargetLeavesTheRestOfTheSequenceRunning) {
    Transform* bone = Make("bone");
    Transform* backpack = Make("backpack");
    Sequence s = Tweens::NewSequence()
                     .At(0, Tweens::MoveLocalX(bone, 4, 1))
                     .At(0, Tweens::MoveLocalX(backpack, 4, 1))
                     .OnFinish(Mark("done"));
    world.Seconds(0.3);
    const float x = bone->localPosition().x;
    EXPECT_EQ(Tweens::KillTweensOf(bone), 1);
    DestroyImmediate(backpack->gameObject());  // the other child's target vanishes
    world.Seconds(1);
    EXPECT_EQ(bone->localPosition().x, x);
    EXPECT_FALSE(s.active());
    ASSERT_EQ(events.size(), 1u);  // the sequence itself still completes
}

// Complete must also apply what has not begun: at 0.5 s the move on y is still to come, yet b ends
// at (1, 2, 0), with the call run before OnFinish. Kill leaves a where it is and does not call
// OnFinish.
TEST_F(SequenceTest, KillAndCompleteOfASequence) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    Sequence killed = Tweens::NewSequence().Then(Tweens::MoveLocalX(a, 1, 1)).OnFinish(Mark("killed finished"));
    Sequence completed = Tweens::NewSequence()
                             .Then(Tweens::MoveLocalX(b, 1, 1))
                             .Then(Tweens::MoveLocalY(b, 2, 1))
                             .Call(Mark("last call"))
                             .OnFinish(Mark("completed finished"));
    world.Seconds(0.5);
    const float ax = a->localPosition().x;
    killed.Kill();
    completed.Complete();
    EXPECT_EQ(b->localPosition(), Vector3(1, 2, 0));
    world.Seconds(1);
    EXPECT_EQ(a->localPosition().x, ax);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "last call");
    EXPECT_EQ(events[1].first, "completed finished");
    EXPECT_EQ(Tweens::activeCount(), 0);
}

// Each pass takes 0.1 s, so the scale is at its target at 0.5 s and back at 0.6 s. The end is
// compared exactly, as a yoyo must return the value it read at the start.
TEST_F(SequenceTest, AYoyoScaleThereAndBackEndsAtItsOwnScale) {
    Transform* bowl = Make("bowl");
    bowl->SetLocalScale({2, 2, 1});
    Tweens::NewSequence().At(0.4f, Tweens::Scale(bowl, {1.2f, 0.8f, 0}, 0.1f, {.loops = 2, .loopMode = LoopMode::Yoyo}));
    world.Seconds(0.5);
    EXPECT_NEAR(bowl->localScale().x, 1.2f, 1e-3f);
    world.Seconds(0.2);
    EXPECT_EQ(bowl->localScale(), Vector3(2, 2, 1));
}

// This sequence has no length at all, yet it must still run its calls once and then end.
TEST_F(SequenceTest, CallbackOnlySequenceFiresOnceAndEnds) {
    Sequence s = Tweens::NewSequence().Call(Mark("pitch")).Call(Mark("sound"));
    world.Frames(3);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(events.size(), 2u);
}

// An item belongs to one sequence, so the second stays at length 0. Joining is also refused once a
// sequence runs, when it is given itself, or when it already sits inside another one. A refused
// item leaves the length unchanged.
TEST_F(SequenceTest, ItemsCannotJoinARunningSequenceOrTwoSequences) {
    Transform* t = Make("t");
    LogCapture log;
    Tween move = Tweens::MoveLocalX(t, 1, 0.5f);
    Sequence first = Tweens::NewSequence().Then(move);
    Sequence second = Tweens::NewSequence().Then(move);
    EXPECT_EQ(second.length(), 0);
    world.Frames(1);
    first.Then(Tweens::MoveLocalY(t, 1, 0.5f));
    EXPECT_NEAR(first.length(), 0.5f, kEps);
    first.Then(first);
    Sequence inner = Tweens::NewSequence();
    Tweens::NewSequence().Then(inner);
    inner.Then(Tweens::MoveLocalY(t, 2, 0.5f));  // too late: the outer one has measured it
    EXPECT_EQ(inner.length(), 0);
    EXPECT_GE(log.Count("sequence"), 3);
}

TEST_F(SequenceTest, ACallbackMayKillItsOwnSequence) {
    Transform* t = Make("t");
    // The handle is declared before the chain because the callback captures it by reference and
    // needs it filled in by the time it runs. After the kill, the move to 5 and OnFinish must not
    // follow.
    Sequence s;
    s = Tweens::NewSequence()
            .Then(Tweens::MoveLocalX(t, 1, 0.2f))
            .Call([&] { s.Kill(); })
            .Then(Tweens::MoveLocalX(t, 5, 0.2f))
            .OnFinish(Mark("finished"));
    world.Seconds(0.6);
    EXPECT_EQ(t->localPosition().x, 1);
    EXPECT_TRUE(events.empty());
}

}  // namespace
