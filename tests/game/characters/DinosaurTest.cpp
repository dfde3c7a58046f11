// The dinosaur puppet: colour areas, painting, settings and moods.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/AudioClip.h"
#include "engine/tween/Tween.h"
#include "game/characters/Dinosaur.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Four colour areas; the head has two slots, the eye none.
const char* kFourAreas = R"({
  "name": "four", "bones": [{"name": "root"}],
  "slots": [
    {"name": "tail_Part2", "bone": "root", "rect": [0, 0, 10, 10]},
    {"name": "body_Part1", "bone": "root", "rect": [0, 0, 10, 10]},
    {"name": "head_Part3", "bone": "root", "rect": [0, 0, 10, 10]},
    {"name": "jaw_Part3", "bone": "root", "rect": [0, 0, 10, 10]},
    {"name": "legs_Part4", "bone": "root", "rect": [0, 0, 10, 10]},
    {"name": "eye", "bone": "root", "rect": [0, 0, 10, 10]}
  ],
  "animations": {
    "happy": {"duration": 1.3}, "eat": {"duration": 1.8}, "dislike": {"duration": 1.5}, "dead": {"duration": 1}
  }})";

// kPink is the only half-transparent colour and the only one with channels other than 0 and 1, so
// comparing it also catches paint that loses or rounds a channel.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1}, kPink{1, 0.5f, 0.5f, 0.5f};
const Color kWhite{1, 1, 1, 1};

// Nothing here calls an Init method: each test picks the setting itself. MakeDino may be called
// several times in one world, and every call gives an independent puppet with its own skeleton
// data.
struct DinosaurFixture : ::testing::Test {
    testing_support::TestWorld world;

    // A puppet wired the way the templates wire it: the skeleton and its mood animator on a
    // child, outline, silhouette, ground shadow and bowl beside it.
    Dinosaur* MakeDino() {
        auto data = SkeletonData::FromJson(kFourAreas);
        EXPECT_TRUE(data);
        auto shared = std::make_shared<const SkeletonData>(*data);
        GameObject* root = GameObject::Create("Dino");
        auto* d = root->AddComponent<Dinosaur>();
        d->Roar = root->AddComponent<AudioSource>();
        GameObject* sk = GameObject::Create("Skeleton", root->transform());
        auto* r = sk->AddComponent<SkeletonRenderer>();
        // The renderer gets the parsed data and art built from that same data, so slots and art
        // cannot disagree.
        r->SetAsset({shared, SkeletonArt::FromRects(*shared)});
        sk->AddComponent<Animator>()->SetController(AnimatorController::Load("mood"));
        d->skeletonRenderer = r;
        auto* outline = GameObject::Create("Outline", root->transform())->AddComponent<SpriteRenderer>();
        d->_Outline = outline;
        GameObject* shadow = GameObject::Create("Shadow", root->transform());
        shadow->AddComponent<SpriteRenderer>();
        d->_Shadow = shadow->transform();
        GameObject* ground = GameObject::Create("GroundShadow", root->transform());
        // An alpha of 0.4, neither 0 nor 1, lets the feeding test tell a fade back to the shadow's
        // own alpha from a fade to full strength.
        GameObject::Create("Art", ground->transform())->AddComponent<SpriteRenderer>()->SetColor(Color(1, 1, 1, 0.4f));
        d->_GroundShadow = ground->transform();
        d->_ColorAreas = GameObject::Create("ColorAreas", root->transform())->transform();
        GameObject* bowlArt = GameObject::Create("BowlArt", root->transform());
        // The bowl hangs under its art object, so tests read its visibility from the parent of
        // GetBowl().
        d->_Bowl = GameObject::Create("Bowl", bowlArt->transform())->transform();
        // Position first, then scale. The two settings differ in both, so a puppet placed with the
        // wrong pair is noticed.
        d->colorValues = {{1, 2, 0}, {1.5f, 1.5f, 1}};
        d->eatValues = {{-3, -1, 0}, {0.8f, 0.8f, 1}};
        return d;
    }
    // Reads the tint from the skeleton, not from DinoColors, so tests can compare the list with
    // what is really shown. The slot name must exist in kFourAreas, since the result is used
    // unchecked.
    static Color Tint(Dinosaur* d, const char* slot) { return d->skeleton()->FindSlot(slot)->color; }
    // The animator sits on the skeleton's child object, so it is looked up from the renderer and
    // not from the puppet's root.
    static Animator* Mood(Dinosaur* d) { return d->skeletonRenderer->GetComponent<Animator>(); }
};

}  // namespace

// Areas follow the tag number, not the slot order: the tail (Part2) is listed before the body
// (Part1), yet Part1 is area 0. The two Part3 slots share one area and the untagged eye adds none,
// so six slots give four areas.
TEST_F(DinosaurFixture, SlotsTaggedPart1ToPart4GiveFourWhiteAreas) {
    Dinosaur* d = MakeDino();
    d->InitForMuseum(nullptr);
    EXPECT_EQ(d->areaIndexToPart, (std::map<int, std::string>{{0, "Part1"}, {1, "Part2"}, {2, "Part3"}, {3, "Part4"}}));
    EXPECT_EQ(d->DinoColors, std::vector<Color>(4, kWhite));
}

TEST(DinosaurAreaTags, ATagIsMatchedWhole) {
    struct Case { const char* slot; const char* tag; bool has; };
    // "tail_Part10" contains the text "Part1" but not the tag. "Part12_Part1" starts with such a
    // near miss and has the real tag after it, so a search that gives up at the first candidate
    // fails here.
    const Case cases[] = {
        {"tail_Part1", "Part1", true},   {"tail_Part10", "Part1", false}, {"tail_Part10", "Part10", true},
        {"Part1_horn", "Part1", true},   {"Part12_Part1", "Part1", true}, {"eye", "Part1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotHasAreaTag(c.slot, c.tag), c.has) << c.slot << " / " << c.tag;
}

TEST_F(DinosaurFixture, PaintAreaTintsEverySlotOfTheAreaAndNothingOutsideTheAreas) {
    Dinosaur* d = MakeDino();
    d->InitForMuseum(nullptr);
    d->PaintArea(2, kPink);
    EXPECT_EQ(Tint(d, "head_Part3"), kPink);  // all four channels
    EXPECT_EQ(Tint(d, "jaw_Part3"), kPink);
    EXPECT_EQ(d->DinoColors[2], kPink);
    // One below the first area, one past the last, and far outside. Red is used nowhere else in
    // this test, so a red slot can only come from one of these calls.
    for (int outside : {-1, 4, 99}) {
        d->PaintArea(outside, kRed);
        EXPECT_EQ(d->DinoColors, (std::vector<Color>{kWhite, kWhite, kPink, kWhite})) << outside;
        for (const Slot& s : d->skeleton()->slots())
            EXPECT_NE(s.color, kRed) << s.name() << " after area " << outside;
    }
}

TEST_F(DinosaurFixture, PaintFullPaintsAsManyAreasAsItHasColoursFor) {
    struct Case { std::vector<Color> colors; std::vector<Color> expected; };
    const Case cases[] = {
        {{kRed, kGreen, kBlue, kYellow, kPink, kPink}, {kRed, kGreen, kBlue, kYellow}},  // surplus ignored
        {{kRed, kGreen}, {kRed, kGreen, kWhite, kWhite}},                                 // the rest keep their tint
        {{}, {kWhite, kWhite, kWhite, kWhite}},
    };
    // A new puppet for each case, so no tint carries over from the case before.
    for (const Case& c : cases) {
        Dinosaur* d = MakeDino();
        d->InitForMuseum(&c.colors);
        EXPECT_EQ(d->DinoColors, c.expected);
        // Area 0 is the body and area 3 the legs. With two colours given, the body turns red while
        // the legs keep white.
        EXPECT_EQ(Tint(d, "body_Part1"), c.expected[0]);
        EXPECT_EQ(Tint(d, "legs_Part4"), c.expected[3]);
        EXPECT_EQ(Tint(d, "eye"), kWhite);
    }
}

// The colouring scene hands the painted puppet to the feeding scene, which initialises it
// again: the list grows by one white entry per area and is saved like that.
TEST_F(DinosaurFixture, ColouredThenFedPuppetSavesEightColoursThatRepaintTheSameDinosaur) {
    Dinosaur* d = MakeDino();
    d->InitForColorGame(nullptr);
    const std::vector<Color> painted{kRed, kGreen, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) d->PaintArea(i, painted[i]);
    d->InitForEatingGame(nullptr, nullptr);
    // An assertion that ends the test, because the iterators at begin() + 4 below need at least
    // four entries.
    ASSERT_EQ(d->DinoColors.size(), 8u);
    EXPECT_EQ(std::vector<Color>(d->DinoColors.begin(), d->DinoColors.begin() + 4), painted);
    EXPECT_EQ(std::vector<Color>(d->DinoColors.begin() + 4, d->DinoColors.end()), std::vector<Color>(4, kWhite));
    // Area 1 is Part2, the tail. The second initialisation lengthens the list but leaves the slot
    // tints alone, so the tail stays green.
    EXPECT_EQ(Tint(d, "tail_Part2"), kGreen);  // still shows its paint

    const std::vector<Color> saved = d->DinoColors;
    Dinosaur* museum = MakeDino();
    // Eight colours meet four areas: the first four are painted and the trailing whites are
    // surplus, so the new puppet's list is back to four entries.
    museum->InitForMuseum(&saved);
    EXPECT_EQ(museum->DinoColors, painted);
    for (const char* slot : {"body_Part1", "tail_Part2", "head_Part3", "jaw_Part3", "legs_Part4"})
        EXPECT_EQ(Tint(museum, slot), Tint(d, slot)) << slot;
}

TEST_F(DinosaurFixture, ColouringSettingShowsTheColouringPartsPlacesThePuppetAndLiesItDown) {
    Dinosaur* d = MakeDino();
    // Switched on first, so that finding it off below proves the colouring setting did it.
    d->_GroundShadow->gameObject()->SetActive(true);
    auto roar = AudioClip::Create("roar", std::vector<float>(480, 0.1f), 48000);
    d->InitForColorGame(roar);
    EXPECT_TRUE(d->_ColorAreas->gameObject()->activeSelf());
    EXPECT_TRUE(d->_Outline->gameObject()->activeSelf());
    EXPECT_TRUE(d->_Shadow->gameObject()->activeSelf());
    EXPECT_FALSE(d->_GroundShadow->gameObject()->activeSelf());
    EXPECT_FALSE(d->GetBowl()->parent()->gameObject()->activeSelf());
    EXPECT_EQ(d->transform()->position(), Vector3(1, 2, 0));
    EXPECT_EQ(d->transform()->localScale(), Vector3(1.5f, 1.5f, 1));
    EXPECT_EQ(d->Roar->clip, roar);
    // The mood is set as a trigger, and the animator enters the state when a frame runs.
    world.Frame();
    EXPECT_EQ(Mood(d)->currentState(), "dead");
}

TEST_F(DinosaurFixture, FeedingSettingFadesTheGroundShadowInAfterTwoSecondsAndIdles) {
    Dinosaur* d = MakeDino();
    // Going through the colouring setting first leaves the outline and colour areas shown and the
    // mood at "dead", so the checks below show that feeding undoes all of it.
    d->InitForColorGame(nullptr);
    d->InitForEatingGame(nullptr, nullptr);
    // The renderer is on the Art child, not on the ground shadow object itself.
    SpriteRenderer* ground = d->_GroundShadow->GetComponentInChildren<SpriteRenderer>();
    EXPECT_FALSE(d->_ColorAreas->gameObject()->activeSelf());
    EXPECT_FALSE(d->_Outline->gameObject()->activeSelf());
    EXPECT_TRUE(d->_GroundShadow->gameObject()->activeSelf());
    EXPECT_EQ(ground->color().a, 0);
    EXPECT_EQ(d->transform()->position(), Vector3(-3, -1, 0));  // no scene flow controller here
    // The two waits bracket the fade: nothing has changed at 1.9 s, and at 3.1 s it has finished.
    world.Seconds(1.9);
    EXPECT_EQ(ground->color().a, 0);
    world.Seconds(1.2);
    EXPECT_NEAR(ground->color().a, 0.4f, 1e-4f);  // back to its own alpha
    EXPECT_EQ(Mood(d)->currentState(), "idle");
}

TEST_F(DinosaurFixture, MakeDinoAliveFadesOutlineAndSilhouetteThenCheersAndRoars) {
    Dinosaur* d = MakeDino();
    d->InitForColorGame(nullptr);
    // 48000 samples at 48 kHz last one second, so a roar that starts when the fade ends is still
    // sounding at the check at about 1.05 s.
    d->Roar->clip = AudioClip::Create("roar", std::vector<float>(48000, 0.1f), 48000);
    world.Frame();
    d->MakeDinoAlive(1);
    world.Seconds(0.5);
    float outlineMid = d->_Outline->color().a;
    EXPECT_GT(outlineMid, 0);
    EXPECT_LT(outlineMid, 1);
    EXPECT_EQ(Mood(d)->currentState(), "dead");
    EXPECT_FALSE(d->Roar->isPlaying());
    // 0.5 s and 0.55 s add up to 1.05 s, just past the one-second fade. The cheer and the roar
    // must therefore come right at its end, as neither had begun halfway.
    world.Seconds(0.55);
    EXPECT_EQ(d->_Outline->color().a, 0);
    EXPECT_EQ(d->_Shadow->GetComponent<SpriteRenderer>()->color().a, 0);
    EXPECT_EQ(Mood(d)->currentState(), "happy");
    EXPECT_TRUE(d->Roar->isPlaying());
}

TEST_F(DinosaurFixture, MoodOperationsSetTheirTriggers) {
    Dinosaur* d = MakeDino();
    d->InitForMuseum(nullptr);
    struct Case { void (Dinosaur::*op)(); const char* state; };
    // Each operation gets a single frame, far less than the 1.8 s of "eat" or the 1.5 s of
    // "dislike", so every new mood must also interrupt the one before it.
    for (Case c : {Case{&Dinosaur::DinoEat, "eat"}, Case{&Dinosaur::DinoDislike, "dislike"}, Case{&Dinosaur::MakeDinoDead, "dead"}}) {
        (d->*c.op)();
        world.Frame();
        EXPECT_EQ(Mood(d)->currentState(), c.state);
    }
}

// Two cycles side by side on one puppet, over several minutes of random values and tweens.
TEST_F(DinosaurFixture, IdleNumStaysWithinZeroToTwo) {
    Dinosaur* d = MakeDino();
    d->InitForMuseum(nullptr);
    // The museum setting already runs an idle cycle, so this call puts the second one beside it.
    d->MakeDinoIdle();
    // Both start outside the range from 0 to 2, on the far side, so the first value read replaces
    // them.
    float lo = 10, hi = -10;
    std::set<int> tenths;
    for (int i = 0; i < 60 * 240; ++i) {
        world.Frame();
        float v = Mood(d)->GetFloat("idleNum");
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // Sorts values into steps of a tenth: 1.37 lands in 13. The range from 0 to 2 has 21 such
        // steps, so more than ten means over half of them were visited.
        tenths.insert(static_cast<int>(v * 10));
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 2.0f);
    EXPECT_GT(tenths.size(), 10u);  // it does wander across the range
}

TEST_F(DinosaurFixture, IdleCycleStopsWithItsObjectAndStartsAgainWithTheNextInit) {
    Dinosaur* d = MakeDino();
    d->InitForMuseum(nullptr);
    world.Seconds(0.5);
    // Switching the object off ends the cycle, and switching it on again does not bring it back;
    // only another Init does.
    d->gameObject()->SetActive(false);
    d->gameObject()->SetActive(true);
    Mood(d)->SetTrigger("eat");
    world.Seconds(0.1);
    ASSERT_EQ(Mood(d)->currentState(), "eat");
    world.Seconds(8);  // no cycle runs: nothing sets "idle" again, the one-shot returns by itself
    EXPECT_FALSE(Mood(d)->IsTriggerSet("idle"));
    d->InitForMuseum(nullptr);
    // Read without a frame in between, so the Init call itself has to set the trigger.
    EXPECT_TRUE(Mood(d)->IsTriggerSet("idle"));
}
