// The animator's state machine, its parameters and its place in the frame.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonRenderer.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Each track holds one value from its first key to its last, so the sampled pose depends only on
// which motions play and at what weight, not on when they are sampled. Art y points down: the
// hop's -50 shows up as root y +0.5 in the tests.
const char* kPuppet = R"({
  "name": "nod", "bones": [{"name": "root"}, {"name": "head", "parent": "root"}],
  "slots": [{"name": "head_Part1", "bone": "head", "rect": [0, -100, 100, 100]}],
  "animations": {
    "still": {"duration": 2, "bones": {"head": {"rotate": [[0, 0], [2, 0]]}}},
    "nod":   {"duration": 2, "bones": {"head": {"rotate": [[0, 20], [2, 20]]}}},
    "hop":   {"duration": 0.5, "bones": {"root": {"translate": [[0, 0, -50], [0.5, 0, -50]]}}}
  }})";

// The "hop" and "idle" transitions name no "from", so they can leave other states, while "sleep"
// can only leave "idle". A fade of 0 makes a triggered switch show its full pose in the same
// frame. With "mix" at 0, "idle" plays "still" alone, which leaves the head at 0.
const char* kController = R"({
  "name": "test", "default": "idle", "triggers": ["hop", "sleep", "idle"], "floats": {"mix": 0},
  "states": [
    {"name": "idle", "blend": "mix", "motions": [["nod", 1], ["still", 0]]},
    {"name": "hop", "animation": "hop", "loop": false},
    {"name": "sleep", "animation": "still"}
  ],
  "transitions": [
    {"trigger": "hop", "to": "hop", "fade": 0},
    {"trigger": "sleep", "from": "idle", "to": "sleep", "fade": 0},
    {"trigger": "idle", "to": "idle", "fade": 0}
  ]})";

// The raw pointers belong to components on a game object made in SetUp. The world is a member, so
// it exists before that object is created.
struct AnimatorFixture : ::testing::Test {
    testing_support::TestWorld world;
    SkeletonRenderer* renderer = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        auto data = SkeletonData::FromJson(kPuppet);
        ASSERT_TRUE(data);
        auto shared = std::make_shared<const SkeletonData>(*data);
        GameObject* g = GameObject::Create("Puppet");
        renderer = g->AddComponent<SkeletonRenderer>();
        // The art comes from the slot rectangles alone, so no SVG is needed. The renderer has its
        // skeleton before the animator is added beside it; the two share one object, and the
        // animator's result is read back from the renderer.
        renderer->SetAsset({shared, SkeletonArt::FromRects(*shared)});
        animator = g->AddComponent<Animator>();
        std::string err;
        auto c = AnimatorController::FromJson(kController, &err);
        ASSERT_TRUE(c) << err;
        animator->SetController(std::make_shared<const AnimatorController>(*c));
    }
    // The head has no setup rotation, so this local angle is the blended key value itself. The
    // same holds for the root's y below.
    float HeadRotation() { return renderer->skeleton()->FindBone("head")->rotation; }
    float RootY() { return renderer->skeleton()->FindBone("root")->y; }
};

}  // namespace

TEST_F(AnimatorFixture, OneShotPlaysOnItsTriggerAndReturnsToTheDefault) {
    world.Frame();
    EXPECT_EQ(animator->currentState(), "idle");
    animator->SetTrigger("hop");
    world.Frame();
    EXPECT_EQ(animator->currentState(), "hop");
    EXPECT_NEAR(RootY(), 0.5f, 1e-4f);  // posed the same frame, through the animation stage
    // Taking a transition uses its trigger up; otherwise the hop would start again after it ended.
    EXPECT_FALSE(animator->IsTriggerSet("hop"));
    // The hop lasts 0.5 s, so after 0.6 s the state already reads "idle" while the root is still
    // on its way down from 0.5. Another 0.2 s must be enough to finish that fade.
    world.Seconds(0.6);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_GT(RootY(), 0.01f);  // cross-fading back
    world.Seconds(0.2);
    EXPECT_NEAR(RootY(), 0, 1e-4f);
}

TEST_F(AnimatorFixture, TriggerWaitsForATransitionThatCanUseItOrUntilReset) {
    animator->SetTrigger("hop");
    world.Frame();
    ASSERT_EQ(animator->currentState(), "hop");
    animator->SetTrigger("sleep");  // only leaves "idle"
    world.Frames(3);
    EXPECT_EQ(animator->currentState(), "hop");
    EXPECT_TRUE(animator->IsTriggerSet("sleep"));
    world.Seconds(0.6);  // back in idle, where the waiting trigger is used
    EXPECT_EQ(animator->currentState(), "sleep");

    // "hop" could leave "sleep", so only the reset keeps the state unchanged here.
    animator->SetTrigger("hop");
    animator->ResetTrigger("hop");
    world.Frame();
    EXPECT_EQ(animator->currentState(), "sleep");
}

TEST_F(AnimatorFixture, NewestTriggerWinsAndOlderOnesAreDropped) {
    // Both triggers are usable from "idle", so the order of the two calls decides. Unlike in the
    // test above, "sleep" is older than the trigger that gets used, and so it is dropped rather
    // than left waiting.
    animator->SetTrigger("sleep");
    animator->SetTrigger("hop");  // set later in the same frame
    world.Frame();
    EXPECT_EQ(animator->currentState(), "hop");
    EXPECT_FALSE(animator->IsTriggerSet("sleep"));
    // One second outlasts the 0.5 s hop and brings back "idle", the one state where a leftover
    // "sleep" could fire.
    world.Seconds(1);
    EXPECT_EQ(animator->currentState(), "idle");  // the stale "sleep" does not play afterwards
}

TEST_F(AnimatorFixture, FloatBlendsTheMotionsAroundIt) {
    struct Case { float mix; float rotation; };
    // Between the two thresholds the weights are linear: at 0.25 the head gets 0.25 x 20 + 0.75 x
    // 0 = 5. Values beyond the ends, 3 and -1, hold the nearest motion. The controller lists the
    // motion at 1 before the one at 0, so the blend is also checked with unsorted thresholds.
    for (Case c : {Case{0, 0}, Case{0.25f, 5}, Case{1, 20}, Case{3, 20}, Case{-1, 0}}) {
        animator->SetFloat("mix", c.mix);
        world.Frame();
        EXPECT_NEAR(HeadRotation(), c.rotation, 1e-3f) << "mix " << c.mix;
    }
    // Only the blend is limited to the thresholds; the parameter keeps the raw value it was given.
    EXPECT_EQ(animator->GetFloat("mix"), -1);
}

TEST_F(AnimatorFixture, UnknownNamesAreLoggedOnceAndIgnored) {
    LogCapture log;
    animator->SetTrigger("jump");
    animator->SetTrigger("jump");
    animator->ResetTrigger("jump");
    animator->SetFloat("speed", 3);
    EXPECT_EQ(animator->GetFloat("speed"), 0);
    world.Frame();
    // Three calls used "jump" and two used "speed", yet each name is reported a single time.
    EXPECT_EQ(log.Count("\"jump\""), 1);
    EXPECT_EQ(log.Count("\"speed\""), 1);
    EXPECT_EQ(animator->currentState(), "idle");

    // An animator without a controller ignores everything too.
    Animator* bare = GameObject::Create("Bare")->AddComponent<Animator>();
    bare->SetTrigger("open");
    world.Frame();
    EXPECT_EQ(bare->currentState(), "");
}

// A UI panel's animator: states without a skeleton, a callback on entering, a timed one-shot.
TEST(AnimatorCallbackTest, StatesRunTheirCallbackOnEveryEntryAndTimeOneShots) {
    testing_support::TestWorld world;
    std::vector<std::string> entered;
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = "closed";
    c->triggers = {"open"};
    // The inner lambda copies the name pointer, because the outer parameter is gone by the time a
    // callback runs. The vector is captured by reference and must live as long as states can be
    // entered.
    auto log = [&entered](const char* n) { return [&entered, n](Animator&) { entered.push_back(n); }; };
    c->states.push_back({.name = "closed", .onEnter = log("closed")});
    // With no animation to take a length from, the explicit duration decides when this non-looping
    // state ends.
    c->states.push_back({.name = "open", .loop = false, .duration = 0.5f, .onEnter = log("open")});
    c->transitions.push_back({.trigger = "open", .to = "open", .fade = 0});
    Animator* a = GameObject::Create("Panel")->AddComponent<Animator>();
    a->SetController(c);

    // The first frame enters the default state and runs its callback, which accounts for the first
    // "closed".
    world.Frame();
    a->SetTrigger("open");
    world.Frame();
    // 0.55 s is just past the 0.5 s duration, so the panel falls back to "closed" without a
    // trigger. That return counts as an entry too.
    world.Seconds(0.55);
    a->SetTrigger("open");
    world.Frame();
    EXPECT_EQ(entered, (std::vector<std::string>{"closed", "open", "closed", "open"}));
}

TEST(AnimatorControllerTest, BrokenControllersSayWhatToFix) {
    struct Case { const char* json; const char* message; };
    // The second case also uses an unlisted trigger but expects the complaint about its target, so
    // the target has to be checked before the trigger. The third has a valid target and reaches
    // the trigger check.
    const Case cases[] = {
        {R"({"default": "x", "states": [{"name": "a"}]})", "\"default\" must name"},
        {R"({"default": "a", "states": [{"name": "a"}], "transitions": [{"trigger": "t", "to": "b"}]})", "not a state"},
        {R"({"default": "a", "states": [{"name": "a"}], "transitions": [{"trigger": "t", "to": "a"}]})", "not listed in \"triggers\""},
        {R"({"default": "a", "states": [{"name": "a", "blend": "v"}]})", "not listed in \"floats\""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(AnimatorController::FromJson(c.json, &err)) << c.json;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}
