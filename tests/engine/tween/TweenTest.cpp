/*
 * Runs single tweens against a simulated world and checks the values they write, when they begin
 * and end, and what happens when they are killed, completed, paused or lose their target. Each
 * test makes objects, starts tweens on them, advances time with world.Seconds or world.Frames and
 * then reads the objects back. Landing values are often compared exactly, since a tween must end
 * on its value and not near it, while values on the way get a tolerance of about a frame. The last
 * test has no fixture and steps the tweens by hand, to compare a crowd with single runs.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Core.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Stand-ins for the rendering and audio components, with the accessors the tweens use.
class FakeSprite : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // The channels other than alpha are not plain zeros, so a fade that disturbed the colour would
    // show in the checks.
    Color color_{1, 0.5f, 0.25f, 1};
};
class FakeGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    float alpha_ = 1;
};
class FakeSource : public Component {
public:
    float pitch() const { return pitch_; }
    void SetPitch(float p) { pitch_ = p; }
    float volume() const { return volume_; }
    void SetVolume(float v) { volume_ = v; }
    float pitch_ = 1, volume_ = 1;
};

class TweenTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // The local position is set before any tween can read it, so it serves as the start value, or
    // as the home value for From tweens.
    Transform* Make(Vector3 local = {}, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create("thing", parent);
        g->transform()->SetLocalPosition(local);
        return g->transform();
    }
};

constexpr float kEps = 1e-4f;

// Halfway through, OutQuad gives 0.75, so y is 2 + 8 * 0.75 = 8. The other axes must keep their
// values, as the tween writes a whole position but changes only y.
TEST_F(TweenTest, MovesWithOutQuadByDefaultAndLandsExactlyOnTheValue) {
    Transform* t = Make({1, 2, 3});
    Tweens::MoveLocalY(t, 10, 0.5f);
    world.Seconds(0.25);
    EXPECT_NEAR(t->localPosition().y, 2 + 8 * EaseOutQuad(0.5f), 1e-3f);
    EXPECT_EQ(t->localPosition().x, 1);
    EXPECT_EQ(t->localPosition().z, 3);
    world.Seconds(0.3);
    EXPECT_EQ(t->localPosition(), Vector3(1, 10, 3));
    EXPECT_EQ(Tweens::activeCount(), 0);
}

// The child stands at (6, 6) in the world. Moving its world y to -10 must not bring in its local x
// of 1, so world x stays 6.
TEST_F(TweenTest, WorldAxisMoveOfAChildKeepsTheOtherWorldAxes) {
    Transform* parent = Make({5, 5, 0});
    Transform* child = Make({1, 1, 0}, parent);
    Tweens::MoveY(child, -10, 0.3f, {.ease = Ease::InBack});
    world.Seconds(0.35);
    EXPECT_NEAR(child->position().x, 6, kEps);
    EXPECT_NEAR(child->position().y, -10, kEps);
}

// The start is read at 0.5 s, when the delay is over, so the target is 3 - 10 = -7. Read at
// creation it would have been -10.
TEST_F(TweenTest, RelativeMoveIsMeasuredFromWhereTheObjectIsWhenItStarts) {
    Transform* t = Make({0, 0, 0});
    Tweens::MoveLocalY(t, -10, 0.4f, {.delay = 0.5f, .relative = true});
    world.Seconds(0.2);
    t->SetLocalPosition({0, 3, 0});  // moved by something else during the delay
    world.Seconds(1);
    EXPECT_NEAR(t->localPosition().y, -7, kEps);
}

// Both kinds end at the object's own y = 2. An offset of -5 starts it at -3, a value of 15 starts
// it at 15. The jump happens in the call itself, so the object is not seen at home during the
// delay.
TEST_F(TweenTest, FromOffsetAndFromValueJumpAtOnceThenReturnToWhereTheObjectStood) {
    struct Case { From from; float value; float startY; };
    for (const Case& c : {Case{From::Offset, -5, 2 - 5}, Case{From::Value, 15, 15}}) {
        Transform* t = Make({0, 2, 0});
        Tweens::MoveLocalY(t, c.value, 0.4f, {.ease = Ease::OutBack, .delay = 0.3f, .from = c.from});
        EXPECT_EQ(t->localPosition().y, c.startY);  // at once, before any frame
        world.Seconds(0.25);
        EXPECT_EQ(t->localPosition().y, c.startY);  // waits there during the delay
        world.Seconds(0.5);
        EXPECT_EQ(t->localPosition().y, 2);
    }
}

// From 350 to 10 the short way is 20 degrees forward through 0. The step callback records the
// largest distance from the start, since the end angle alone would not show which way it turned.
TEST_F(TweenTest, RotationToAnAngleGoesTheShortestWay) {
    Transform* t = Make();
    t->SetLocalEulerAngles({0, 0, 350});
    float furthest = 0;
    Tweens::RotateLocal(t, {0, 0, 10}, 0.5f, {.ease = Ease::Linear}).OnStep([&] {
        furthest = std::max(furthest, std::fabs(DeltaAngle(350, t->localEulerAngles().z)));
    });
    world.Seconds(0.6);
    EXPECT_NEAR(DeltaAngle(t->localEulerAngles().z, 10), 0, 1e-3f);
    EXPECT_LE(furthest, 20.01f);  // 20 degrees through 0, never the 340 the long way
}

// A relative turn keeps its full size and does not take the shortest way, which would be no turn
// at all here. At 60 frames a second it moves 60 degrees a frame, small enough for DeltaAngle to
// add up correctly.
TEST_F(TweenTest, RelativeRotationOf3600DegreesTurnsExactlyTenTimesAndEndsAtTheStartAngle) {
    Transform* t = Make();
    t->SetLocalEulerAngles({0, 0, 30});
    float last = 30, turned = 0;
    Tweens::RotateLocal(t, {0, 0, 3600}, 1.0f, {.ease = Ease::Linear, .relative = true}).OnStep([&] {
        const float now = t->localEulerAngles().z;
        turned += DeltaAngle(last, now);
        last = now;
    });
    world.Seconds(1.1);
    EXPECT_NEAR(turned, 3600, 0.1f);
    EXPECT_NEAR(DeltaAngle(t->localEulerAngles().z, 30), 0, 1e-2f);
}

// A single number stands for the same change on each axis: with relative, 0.2 is added, so 2
// becomes 2.2 and 3 becomes 3.2. The second tween goes to a full vector.
TEST_F(TweenTest, ScaleToAndByAUniformChange) {
    Transform* t = Make();
    t->SetLocalScale({2, 3, 1});
    Tweens::Scale(t, 0.2f, 0.1f, {.relative = true});
    world.Seconds(0.2);
    EXPECT_NEAR(t->localScale().x, 2.2f, kEps);
    EXPECT_NEAR(t->localScale().y, 3.2f, kEps);
    Tweens::Scale(t, {0, 0, 0}, 0.2f);
    world.Seconds(0.25);
    EXPECT_EQ(t->localScale(), Vector3(0, 0, 0));
}

TEST_F(TweenTest, PunchAndShakeMoveAwayAndEndExactlyAtTheStartValue) {
    enum Kind { PunchScale, PunchPosition, ShakeRotation, ShakePosition };
    for (Kind kind : {PunchScale, PunchPosition, ShakeRotation, ShakePosition}) {
        SCOPED_TRACE(int(kind));
        // A new object for each kind, with start values other than the defaults, so that ending at
        // a default scale or angle instead of the start would fail.
        Transform* t = Make({1, 2, 0});
        t->SetLocalScale({0.5f, 0.5f, 1});
        t->SetLocalEulerAngles({0, 0, 40});
        auto read = [&] {
            return kind == PunchScale ? t->localScale()
                 : kind == ShakeRotation ? t->localEulerAngles()
                                         : t->localPosition();
        };
        const Vector3 start = read();
        float furthest = 0;
        Tween tw;
        switch (kind) {
            case PunchScale: tw = Tweens::PunchScale(t, {.amount = {1.5f, 1.5f, 0}, .vibrato = 1, .elasticity = 1}, 0.6f); break;
            case PunchPosition: tw = Tweens::PunchPosition(t, {.amount = {0, 1, 0}, .vibrato = 3}, 0.6f); break;
            case ShakeRotation: tw = Tweens::ShakeRotation(t, {.strength = {0, 0, 360}, .vibrato = 1, .randomness = 1}, 1.0f); break;
            case ShakePosition: tw = Tweens::ShakePosition(t, {.strength = {1, 1, 0}, .vibrato = 10}, 1.0f); break;
        }
        // The callback is added after the tween was made, through its handle. It works because no
        // frame has passed since then.
        tw.OnStep([&] {
            const Vector3 d = read() - start;
            furthest = std::max(furthest, kind == ShakeRotation ? std::fabs(DeltaAngle(start.z, read().z)) : d.magnitude());
        });
        world.Seconds(1.1);
        EXPECT_FALSE(tw.active());
        EXPECT_GT(furthest, 0.2f);
        // Angles that differ by a full turn mean the same rotation, so this kind is compared by
        // DeltaAngle; the others must match exactly.
        if (kind == ShakeRotation) EXPECT_NEAR(DeltaAngle(read().z, start.z), 0, 1e-3f);
        else EXPECT_EQ(read(), start);
    }
}

// The scale starts at 1 with a punch of 1.5, so it must pass 1.8 on the way out. Dropping below
// 0.9 shows that it swings past the start before it settles.
TEST_F(TweenTest, PunchScaleOfTheFlyingBoneSwellsThenSwingsBackPastTheStart) {
    Transform* t = Make();
    float highest = 1, lowest = 1;
    Tweens::PunchScale(t, {.amount = {1.5f, 1.5f, 0}, .vibrato = 1, .elasticity = 1}, 0.6f).OnStep([&] {
        highest = std::max(highest, t->localScale().x);
        lowest = std::min(lowest, t->localScale().x);
    });
    world.Seconds(0.7);
    EXPECT_GT(highest, 1.8f);
    EXPECT_LT(lowest, 0.9f);
    EXPECT_EQ(t->localScale().z, 1);  // no punch on z
}

// The straight line goes from y = 0 down to -1, so a height above 0 can only come from the hop.
TEST_F(TweenTest, JumpHopsAboveTheLineAndLandsOnTheEndPoint) {
    Transform* t = Make({0, 0, 0});
    float highest = 0;
    Tweens::Jump(t, {.end = {4, -1, 0}, .power = 3, .jumps = 1}, 0.4f, {.ease = Ease::InSine}).OnStep([&] {
        highest = std::max(highest, t->position().y);
    });
    world.Seconds(0.5);
    EXPECT_EQ(t->position(), Vector3(4, -1, 0));
    EXPECT_GT(highest, 2.0f);
}

// At 0.3 s both are 0.1 s into their second pass of 0.2 s: a comes back from 1 and b starts again
// from 0, so both stand at 0.5. OnFinish runs once for the whole tween, not once for each pass.
TEST_F(TweenTest, LoopsRestartAndYoyo) {
    Transform* a = Make();
    Transform* b = Make();
    int finishes = 0;
    Tweens::MoveLocalX(a, 1, 0.2f, {.ease = Ease::Linear, .loops = 2, .loopMode = LoopMode::Yoyo})
        .OnFinish([&] { ++finishes; });
    Tweens::MoveLocalX(b, 1, 0.2f, {.ease = Ease::Linear, .loops = 3});
    world.Seconds(0.3);  // a on its way back, b in its second pass
    EXPECT_NEAR(a->localPosition().x, 0.5f, 0.02f);
    EXPECT_NEAR(b->localPosition().x, 0.5f, 0.02f);
    world.Seconds(0.5);
    EXPECT_EQ(a->localPosition().x, 0);  // an even number of yoyo passes returns to the start
    EXPECT_EQ(b->localPosition().x, 1);
    EXPECT_EQ(finishes, 1);
}

// The hand is first moved to 1.5, so the relative move swings between 1.5 and 2.5. In 30 s it
// makes 150 passes; if the start were measured again in each pass, the range would drift away.
TEST_F(TweenTest, EndlessYoyoOfARelativeMoveSwingsBetweenTheTwoPlacesUntilKilled) {
    Transform* hand = Make({2, 2, 0});
    hand->SetPosition(hand->position() - Vector3(0.5f, 0.5f, 0));
    Tween swing = Tweens::Move(hand, {1, 1, 0}, 0.2f,
                               {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo, .relative = true});
    // Both start outside the range of the swing, so the first step replaces them.
    float lo = 10, hi = -10;
    swing.OnStep([&] {
        lo = std::min(lo, hand->position().x);
        hi = std::max(hi, hand->position().x);
    });
    world.Seconds(30);
    EXPECT_TRUE(swing.active());
    EXPECT_NEAR(lo, 1.5f, 0.01f);
    EXPECT_NEAR(hi, 2.5f, 0.01f);
    const Vector3 where = hand->position();
    Tweens::KillTweensOf(hand->gameObject());  // the swing stops where it is
    world.Frames(10);
    EXPECT_FALSE(swing.active());
    EXPECT_EQ(hand->position(), where);
}

// Both moves write x in each frame, so the one stepped last decides. That must stay the newer one
// even when the place freed by the first tween is closed up or used again.
TEST_F(TweenTest, OfTwoMovesOnOneObjectTheNewerWinsAlsoAfterOthersHaveEnded) {
    Transform* other = Make();
    Transform* t = Make();
    Tweens::MoveLocalX(other, 1, 0.1f);  // ends first, leaving a hole before the two moves
    Tweens::MoveLocalX(t, -5, 1);
    Tweens::MoveLocalX(t, 5, 1);
    world.Seconds(1.1);
    EXPECT_EQ(t->localPosition().x, 5);
}

// Kill stops a where it is, without OnFinish. Complete on b skips the rest of its 5 s delay,
// writes the end value and does call OnFinish.
TEST_F(TweenTest, KillLeavesTheObjectWhereItIsAndCompleteJumpsToTheEnd) {
    Transform* a = Make();
    Transform* b = Make();
    int finishedA = 0, finishedB = 0;
    Tween ta = Tweens::MoveLocalX(a, 10, 1).OnFinish([&] { ++finishedA; });
    Tweens::MoveLocalX(b, 10, 1, {.delay = 5}).OnFinish([&] { ++finishedB; });
    world.Seconds(0.5);
    const float x = a->localPosition().x;
    ta.Kill();
    EXPECT_EQ(Tweens::KillTweensOf(b, /*complete=*/true), 1);
    world.Seconds(1);
    EXPECT_EQ(a->localPosition().x, x);
    EXPECT_EQ(b->localPosition().x, 10);  // completed though still in its delay
    EXPECT_EQ(finishedA, 0);
    EXPECT_EQ(finishedB, 1);
}

// Asking for the game object finds the move on its transform and the fade on its sprite, hence
// two. The tween on the other object must be left alone.
TEST_F(TweenTest, KillTweensOfAGameObjectTakesTheTweensOfItsComponents) {
    Transform* t = Make();
    auto* sprite = t->gameObject()->AddComponent<FakeSprite>();
    Transform* other = Make();
    Tweens::MoveLocalX(t, 1, 1);
    Tweens::Fade(sprite, 0, 1);
    Tween keep = Tweens::MoveLocalX(other, 1, 1);
    EXPECT_TRUE(Tweens::IsTweening(t->gameObject()));
    EXPECT_EQ(Tweens::KillTweensOf(t->gameObject()), 2);
    EXPECT_FALSE(Tweens::IsTweening(t));
    EXPECT_TRUE(keep.active());
}

// The first tween has ended, so its handle must not act on a later one even if that takes over its
// storage. The callback added through the old handle would fail the test when the fresh tween
// lands.
TEST_F(TweenTest, AStaleHandleDoesNothingToTheTweenThatReusedItsSlot) {
    Transform* t = Make();
    Tween old = Tweens::MoveLocalX(t, 1, 0.1f);
    world.Seconds(0.2);
    ASSERT_FALSE(old.active());
    Tween fresh = Tweens::MoveLocalX(t, 5, 1);
    old.Kill();
    old.Complete();
    old.OnFinish([] { FAIL() << "stale handle reached a live tween"; });
    EXPECT_TRUE(fresh.active());
    world.Seconds(1.1);
    EXPECT_EQ(t->localPosition().x, 5);
    EXPECT_FALSE(Tween{}.active());
}

// TestWorld fails a test on an error line it was not told to expect, so dropping these tweens must
// not log one. The set covers running tweens, one still in its delay, and targets removed by both
// Destroy and DestroyImmediate. No OnFinish may follow, though the 1.5 s would be enough for each
// to end.
TEST_F(TweenTest, DestroyedTargetsAreDroppedSilently) {
    Transform* t = Make();
    auto* sprite = t->gameObject()->AddComponent<FakeSprite>();
    auto* source = Make()->gameObject()->AddComponent<FakeSource>();
    int finishes = 0;
    Tween move = Tweens::MoveLocalX(t, 1, 1).OnFinish([&] { ++finishes; });
    Tween fade = Tweens::Fade(sprite, 0, 1);
    Tween shake = Tweens::ShakePosition(t, {}, 1);
    Tween later = Tweens::MoveLocalY(t, 1, 1, {.delay = 0.5f});
    Tween pitch = Tweens::Pitch(source, 2, 1);
    world.Seconds(0.2);
    Destroy(t->gameObject());
    DestroyImmediate(source->gameObject());
    world.Seconds(1.5);
    for (Tween tw : {move, fade, shake, later, pitch}) EXPECT_FALSE(tw.active());
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

// A value tween has no target object, so only its owner ties it to something that can go away. At
// 0.2 s v is halfway from 0.5 to 1.5; once the puppet is destroyed, the setter must not be called
// again.
TEST_F(TweenTest, ValueTweensWithAnOwnerStopWhenTheOwnerGoes) {
    GameObject* puppet = GameObject::Create("puppet");
    float v = 0.5f;
    std::vector<float> written;
    Tweens::Value([&] { return v; }, [&](float x) { v = x; written.push_back(x); }, 1.5f, 0.4f,
                  {.ease = Ease::Linear, .owner = puppet});
    float plain = 0;
    Tweens::Value(plain, 2, 0.4f, {.owner = puppet});
    world.Seconds(0.2);
    EXPECT_NEAR(v, 1.0f, 0.03f);
    const std::size_t writes = written.size();
    DestroyImmediate(puppet);
    world.Seconds(0.5);
    EXPECT_EQ(written.size(), writes);
    EXPECT_LT(plain, 2);
}

// The tweens last between 0.25 and 1 s, so all have landed at 1.1 s. The group fades from 0 to the
// alpha it had, which is why it reads 0 at once and 1 at the end.
TEST_F(TweenTest, ColourAlphaPitchAndVolumeOfComponents) {
    GameObject* g = GameObject::Create("ui");
    auto* sprite = g->AddComponent<FakeSprite>();
    auto* tinted = g->AddComponent<FakeSprite>();
    auto* group = g->AddComponent<FakeGroup>();
    auto* source = g->AddComponent<FakeSource>();
    Tweens::Fade(sprite, 0, 1);
    Tweens::Tint(tinted, Color(0, 1, 0, 0.5f), 1);
    Tweens::Fade(group, 0, 1, {.from = From::Value});  // from 0 to its own alpha
    Tweens::Pitch(source, 1.5f, 0.25f);
    Tweens::Volume(source, 0, 0.5f);
    EXPECT_EQ(group->alpha(), 0);
    world.Seconds(1.1);
    EXPECT_EQ(sprite->color(), Color(1, 0.5f, 0.25f, 0));  // only alpha moved
    EXPECT_EQ(tinted->color(), Color(0, 1, 0, 0.5f));
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_EQ(source->pitch(), 1.5f);
    EXPECT_EQ(source->volume(), 0);
}

TEST_F(TweenTest, UnscaledTweensRunWhileGameTimeIsPaused) {
    Transform* ui = Make();
    Transform* game = Make();
    Tweens::MoveLocalX(ui, 1, 0.5f, {.unscaled = true});
    Tweens::MoveLocalX(game, 1, 0.5f);
    // Game time stands still at scale 0, but frames still pass, and the unscaled tween counts
    // those. The scale is shared by the whole program, so it is set back before the checks.
    Time::SetTimeScale(0);
    world.Seconds(0.6);
    Time::SetTimeScale(1);
    EXPECT_EQ(ui->localPosition().x, 1);
    EXPECT_EQ(game->localPosition().x, 0);
}

// OnBegin waits for the delay and runs before the first write, so it still sees x = 0, printed
// with six decimals by std::to_string. The move lasts 0.1 s, about 6 frames, and the range of 6 to
// 8 steps allows for rounding at both ends.
TEST_F(TweenTest, CallbacksRunInOrderBeginOnceAfterTheDelayStepEachFrameFinishOnce) {
    Transform* t = Make();
    std::vector<std::string> log;
    int steps = 0;
    Tweens::MoveLocalX(t, 1, 0.1f, {.delay = 0.2f})
        .OnBegin([&] { log.push_back("begin " + std::to_string(t->localPosition().x)); })
        .OnStep([&] { ++steps; })
        .OnFinish([&] { log.push_back("finish"); });
    world.Seconds(0.15);
    EXPECT_TRUE(log.empty());
    world.Seconds(0.3);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "begin 0.000000");  // begins before it moves
    EXPECT_EQ(log[1], "finish");
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 8);
}

// If the finishing tween could still be found, completing it here would run this same callback
// again. The new move starts at about 0.2 s, so it is under way at 0.25 s and has landed at 0.5 s.
TEST_F(TweenTest, AFinishCallbackMayStartAndKillTweensOnTheSameObject) {
    Transform* t = Make();
    Tween second;
    Tweens::Scale(t, 0.0f, 0.2f).OnFinish([&] {
        Tweens::KillTweensOf(t, /*complete=*/true);  // must not meet the finishing tween again
        second = Tweens::MoveLocalX(t, 3, 0.2f);
    });
    world.Seconds(0.25);
    EXPECT_TRUE(second.active());
    world.Seconds(0.25);
    EXPECT_EQ(t->localPosition().x, 3);
}

// The pause comes after 0.1 s, and 0.4 s of play is left. The second spent paused must not count,
// or the tween would jump to its end on Play.
TEST_F(TweenTest, PausedTweensHoldAndResume) {
    Transform* t = Make();
    Tween tw = Tweens::MoveLocalX(t, 1, 0.5f, {.ease = Ease::Linear});
    world.Seconds(0.1);
    tw.Pause();
    const float x = t->localPosition().x;
    world.Seconds(1);
    EXPECT_EQ(t->localPosition().x, x);
    tw.Play();
    world.Seconds(0.5);
    EXPECT_EQ(t->localPosition().x, 1);
}

// Six frames are 0.1 s, so a linear tween over one second reaches 0.1; stepping twice in each
// frame would give 0.2. Reset then drops both tweens without calling OnFinish and leaves v as it
// is.
TEST_F(TweenTest, InitTwiceStillStepsOncePerFrameAndResetDropsEverything) {
    Tweens::Init();
    Tweens::Init();
    float v = 0;
    Tweens::Value(v, 1, 1, {.ease = Ease::Linear});
    world.Frames(6);
    EXPECT_NEAR(v, 0.1f, 1e-3f);
    int calls = 0;
    Tweens::Value(v, 5, 1).OnFinish([&] { ++calls; });
    Tweens::Reset();
    EXPECT_EQ(Tweens::activeCount(), 0);
    world.Seconds(1.5);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(v, 0.1f, 1e-3f);
}

TEST_F(TweenTest, AMissingTargetIsLoggedAndSkipped) {
    LogCapture log;
    Tween t = Tweens::MoveLocalY(nullptr, 1, 0.5f);
    // The cast gives the null pointer a component type, so the call is made as it would be for a
    // real sprite.
    Tween f = Tweens::Fade(static_cast<FakeSprite*>(nullptr), 0, 0.5f);
    EXPECT_TRUE(log.Contains("missing object"));
    world.Seconds(0.2);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(f.active());
}

}  // namespace

// Running float tweens step in groups; every tween of a crowd (a mix of curves, delays, lengths
// and a paused one, in a count that is no multiple of four) must land on the very value it
// reaches when it runs alone.
TEST(TweenCrowdTest, EachFloatTweenOfACrowdMovesExactlyAsItWouldAlone) {
    struct Case {
        Ease ease;
        float duration, delay, to;
        bool paused;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 23; ++i) {
        // Tweens 0 to 11 mostly share OutQuad, 12 to 17 Linear and 18 to 22 InQuad, while 3, 10
        // and 17 break these runs with OutBack. Groups thus meet both equal and mixed curves.
        // Tween 9 lasts only 3 frames, 5 waits 6 frames and 14 gets paused.
        const Ease eases[] = {Ease::OutQuad, Ease::OutQuad, Ease::Linear, Ease::InQuad, Ease::OutBack};
        cases.push_back({eases[i % 7 == 3 ? 4 : (i / 6) % 4], i == 9 ? 0.05f : 0.4f + 0.01f * float(i),
                         i == 5 ? 0.1f : 0.0f, float(i + 1), i == 14});
    }
    constexpr float kStep = 1.0f / 60;
    // Starts the chosen cases from nothing and steps them by hand, without the world's clock. The
    // index k picks both the case and its float, so v must be as long as cases even for one tween,
    // whereas made follows the order of which. The tweens write into v, so it must not be resized
    // while they live.
    auto run = [&](const std::vector<std::size_t>& which, std::vector<float>& v, int steps) {
        Tweens::Reset();
        std::vector<Tween> made;
        for (std::size_t k : which) {
            const Case& c = cases[k];
            made.push_back(Tweens::Value(v[k], c.to, c.duration, {.ease = c.ease, .delay = c.delay}));
        }
        for (int s = 0; s < steps; ++s) {
            Tweens::Step(kStep, kStep);
            for (std::size_t j = 0; j < which.size(); ++j)
                if (s == 3 && cases[which[j]].paused) made[j].Pause();
        }
    };
    testing_support::TestWorld world;
    // After 2 steps the pause has not yet come and the short tween still runs. After 7 the pause
    // holds, the short one has landed and the delayed one has just begun. After 30, or 0.5 s, the
    // shorter ones have ended and the longer ones still run.
    for (int steps : {2, 7, 30}) {
        std::vector<float> together(cases.size(), 0.0f), alone(cases.size(), 0.0f);
        std::vector<std::size_t> all;
        for (std::size_t k = 0; k < cases.size(); ++k) all.push_back(k);
        run(all, together, steps);
        for (std::size_t k = 0; k < cases.size(); ++k) run({k}, alone, steps);
        // The comparison is exact, so stepping in groups must give the same float as stepping
        // alone, down to the last bit.
        for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(together[k], alone[k]) << "tween " << k << " after " << steps;
    }
    // The last run leaves tweens that point into vectors which no longer exist, so they must be
    // dropped before anything steps again.
    Tweens::Reset();
}
