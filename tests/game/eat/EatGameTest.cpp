// The feeding scene as built for the game, on the headless platform: foods carried by a finger,
// the dinosaur tasting them, the refusal and return, and the unlock card with the saved dinosaur.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/storage/Preferences.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/eat/EatGame.h"
#include "game/eat/EatIntroAnimation.h"
#include "game/eat/FoodOption.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/EatScene.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MainGame.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

// Gives the first species with this diet in catalogue order, or null when there is none;
// WithController checks for that null.
const SO_Dinosaur* SpeciesEating(DinoDiet diet) {
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
        if (d->Diet == diet) return d;
    return nullptr;
}

// Runs the feeding scene in two ways. Tests that need a species, a painted dinosaur or saved
// progress call WithController first and LoadFeeding after it, so that the scene finds the
// controller when it loads. The others load the scene alone.
class EatSceneTest : public testing_support::SceneTest {
protected:
    MainGame* main = nullptr;

    void SetUp() override {
        SceneTest::SetUp();
        // Saved dinosaurs go to a file in the test world's user folder, and the store must be open
        // before a controller loads its progress.
        Preferences::Open(world.userDir() + "/prefs.bin");
        DinoTemplates::RegisterAll();
        RegisterCharacterTemplates();
        RegisterEatScene();
    }
    // A controller on a persistent object, playing `species`, as the game's root holds it.
    // With `painted`, the dinosaur the colouring scene hands over, painted in those colours.
    void WithController(const SO_Dinosaur* species, const std::vector<Color>& painted = {}) {
        // A failed ASSERT returns only from this helper, not from the test that called it, so main
        // would then still be null.
        ASSERT_NE(species, nullptr);
        GameObject* root = GameObject::Create("Root");
        // The scene load that follows would otherwise destroy the controller, and with it the
        // painted dinosaur, which is its child.
        DontDestroyOnLoad(root);
        main = root->AddComponent<MainGame>();
        main->_dinoData = species;
        if (!painted.empty()) {
            GameObject* dino = GameObject::Instantiate(*species->DinoPrefab.get(), root->transform());
            auto* puppet = dino->GetComponent<Dinosaur>();
            // The puppet is set up for colouring before its areas are painted. Entry i of the list
            // goes to area i, and areas beyond the list keep what they had.
            puppet->InitForColorGame(species->Roar);
            for (int i = 0; i < static_cast<int>(painted.size()); ++i) puppet->PaintArea(i, painted[i]);
            dino->SetActive(false);
            main->_dinoPainted = dino;
        }
        world.Frame();  // its start step loads the saved progress
        // Fed without the warm-up that would have left a scene behind.
        world.ExpectError("no loaded scene has build index");
    }
    // The arrival is over: the dinosaur stands, the bowl has landed, the foods are in.
    void LoadFeeding() { Load(5, 4.0); }

    static EatGame* Game() { return EatGame::Instance.get(); }
    static FoodOption* FoodNamed(const std::string& name) {
        // Null means either that no object has this name or that the object carries no FoodOption.
        GameObject* g = GameObject::Find(name);
        return g ? g->GetComponent<FoodOption>() : nullptr;
    }
    static std::vector<FoodOption*> Foods() { return GameObject::FindObjectsOfType<FoodOption>(); }
    // The finger works in screen pixels while the scene is laid out in world units. This needs a
    // main camera, so a scene must be loaded first.
    Vector2 Screen(Vector3 w) const { return Camera::main()->WorldToScreenPoint(w); }
    Vector2 Screen(Transform* t) const { return Screen(t->position()); }
    Vector3 BowlPoint() const { return Game()->_FoodDestination->position(); }

    // Carries a food by finger and lets go at `to` (world); returns the food's position at release.
    Vector3 CarryTo(FoodOption* food, Vector3 to) {
        // The drag takes 0.4 s of game time, which a test must count in its own timings. The food
        // may end short of the target, because carrying clamps it to the view.
        automation->Drag(Screen(food->transform()), Screen(to), 0.4);
        return food->transform()->position();
    }
    // Drops `food` at `distance` to the left of the bowl point, exactly: the finger brings it
    // there and the release is measured from where the food really is.
    void DropAt(FoodOption* food, float distance) {
        const Vector3 b = BowlPoint();
        // Only x differs from the bowl point, so the distance measured at release is exactly the
        // one asked for. With the bowl at x = 3, a distance of 1.9 puts the food at x = 1.1.
        const Vector3 to{b.x - distance, b.y, 0};
        PointerEventData e;
        // The handlers are called directly with no frame between them, so neither the carrying
        // motion nor the clamping can shift the food before it is released.
        food->OnBeginDrag(e);
        food->transform()->SetPosition(to);
        food->OnEndDrag(e);
    }
};

TEST_F(EatSceneTest, EveryKindHasTwoFoodsNamedInPopOrderAndTheBowlArrives) {
    LoadFeeding();
    ASSERT_NE(Game(), nullptr);
    ASSERT_NE(Game()->_Dinosaur, nullptr);
    const char* names[] = {"Food0_Meat", "Food1_Fish", "Food2_Plants", "Food3_Meat", "Food4_Fish", "Food5_Plants"};
    int kinds[3] = {0, 0, 0};
    for (const char* n : names) {
        FoodOption* f = FoodNamed(n);
        ASSERT_NE(f, nullptr) << n;
        // The diet serves as an index, so its values must stay within 0 to 2 to fit the array.
        ++kinds[static_cast<int>(f->_FoodType)];
        EXPECT_TRUE(f->_canDrag);
        EXPECT_EQ(f->_SpriteRenderer->sprite(), f->_OutlineSprite) << n << " rests with its outline";
        EXPECT_NEAR(f->transform()->localScale().x, 1.0f, 1e-4f) << n << " has popped in";
    }
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 2);
    // The bowl stands where the puppet holds it, dressed with its front.
    Transform* bowl = Game()->_FoodDestination.get();
    ASSERT_NE(bowl, nullptr);
    EXPECT_EQ(bowl->gameObject()->name(), "Bowl");
    EXPECT_TRUE(bowl->gameObject()->activeInHierarchy());
    // The front is a sibling of the bowl, found through their common parent.
    EXPECT_NE(bowl->parent()->Find("BowlFront"), nullptr);
    EXPECT_EQ(analytics->Count("minigame_play"), 1);
}

TEST_F(EatSceneTest, OnATabletEveryFoodIsWholeOnScreenAndClearOfTheBowl) {
    // The platform is reopened in 4:3 before the scene loads, so that the foods are laid out for
    // the narrower view.
    platform.Close();
    ASSERT_TRUE(platform.Open({.width = 1440, .height = 1080}));
    world.Frame();  // the screen takes its new size
    LoadFeeding();
    Camera* cam = Camera::main();
    const Vector3 bowl = BowlPoint();
    for (FoodOption* f : Foods()) {
        const Bounds b = f->_SpriteRenderer->bounds();
        // Opposite corners of the sprite's box are tested rather than its centre: a food whose
        // centre is visible could still be cut off at the side.
        const Vector3 low = cam->WorldToViewportPoint(b.min());
        const Vector3 high = cam->WorldToViewportPoint(b.max());
        EXPECT_GE(low.x, 0.0f) << f->gameObject()->name();
        EXPECT_LE(high.x, 1.0f) << f->gameObject()->name();
        const Vector3 p = f->transform()->position();
        // Equality is allowed because a release exactly at the reach already counts as outside the
        // bowl.
        EXPECT_GE(Vector2::Distance({p.x, p.y}, {bowl.x, bowl.y}), FoodOption::kBowlReach) << "a food at rest is not in the bowl";
    }
    EXPECT_TRUE(Screenshot("feeding_tablet.png"));
}

TEST_F(EatSceneTest, PopsStartLaterForEachFood) {
    // The gaps grow by a tenth each time: 0.1, 0.2, 0.3, 0.4. For i = 4 that gives 1.6 + 1.0 = 2.6
    // s.
    const float expected[] = {1.6f, 1.7f, 1.9f, 2.2f, 2.6f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(EatIntroAnimation::PopStart(i), expected[i], 1e-5f);
}

TEST_F(EatSceneTest, TheRightFoodIsEatenTheCardShowsAndTheDinosaurIsSavedOnce) {
    const SO_Dinosaur* plantEater = SpeciesEating(DinoDiet::Plants);
    const std::vector<Color> painted{Color(0.9f, 0.3f, 0.3f, 1), Color(0.3f, 0.5f, 0.9f, 1)};
    WithController(plantEater, painted);
    LoadFeeding();
    ASSERT_NE(Game()->CanvasUnlock, nullptr);

    FoodOption* leaves = FoodNamed("Food2_Plants");
    // 1.9 lies just inside the reach; the test for a food sliding home uses 2.0, which is just
    // outside.
    DropAt(leaves, 1.9f);
    EXPECT_TRUE(leaves->_inBowl);
    // The two waits put the tasting between 1.05 s and 1.15 s after the release.
    world.Seconds(1.05);
    EXPECT_EQ(Game()->tastings, 0) << "not tasted before 1.1 s";
    world.Seconds(0.1);
    EXPECT_EQ(Game()->tastings, 1);
    EXPECT_EQ(leaves->_SpriteRenderer->sortingLayerName(), "FoodBowl");
    EXPECT_EQ(leaves->_SpriteRenderer->maskInteraction(), SpriteMaskInteraction::VisibleOutsideMask);

    // Counted from the release, the card is still hidden at 1.15 + 3.9 = 5.05 s and shown at 5.25
    // s. Nothing is saved before it either, so leaving during the chewing would leave no dinosaur
    // in the collection.
    world.Seconds(3.9);
    EXPECT_FALSE(Game()->CanvasUnlock->gameObject()->activeSelf()) << "the dinosaur is still chewing";
    EXPECT_FALSE(main->playerData->HasAnyDino());
    world.Seconds(0.2);
    EXPECT_TRUE(Game()->CanvasUnlock->gameObject()->activeSelf());
    // The list has an entry for each species, also for those without a dinosaur. Summing over all
    // of them shows that exactly one was saved, and under no other species.
    ASSERT_EQ(main->playerData->_dinoHabitats.size(), SO_Dinosaur::LoadAll().size());
    int saved = 0;
    for (const DinoHabitat& h : main->playerData->_dinoHabitats) {
        saved += static_cast<int>(h.dinos.size());
        if (h.id == plantEater->ID) {
            ASSERT_EQ(h.dinos.size(), 1u);
            const std::vector<Color> colors = h.dinos[0].Colors();
            // The saved list may be longer than the painted one, as a species can have more areas
            // than were coloured here.
            ASSERT_GE(colors.size(), painted.size());
            EXPECT_NEAR(colors[0].r, 0.9f, 1e-4f);
            EXPECT_NEAR(colors[1].b, 0.9f, 1e-4f);
        }
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(analytics->Count("minigame_leave"), 1);
    // The foods stay locked on the card.
    world.Seconds(3);
    for (FoodOption* f : Foods()) EXPECT_FALSE(f->_canDrag);
    EXPECT_EQ(saved, 1);
}

TEST_F(EatSceneTest, AloneTheSceneFeedsAFreshDinosaurAndStopsAfterTheMeal) {
    LoadFeeding();
    const SO_Dinosaur* own = Game()->_DinoData;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(Game()->_Dinosaur, nullptr);
    EXPECT_EQ(Game()->_Dinosaur->transform()->parent(), Game()->_DinoPlaceholder.get());
    FoodOption* right = nullptr;
    // Two foods match and the last one wins; either would do, since the diet alone decides.
    for (FoodOption* f : Foods())
        if (f->_FoodType == own->Diet) right = f;
    ASSERT_NE(right, nullptr);
    DropAt(right, 0.5f);
    // 5.7 s after the release is well past the 5.25 s by which the card shows when there is a
    // controller, so its absence is no matter of timing.
    world.Seconds(1.2 + 4.5);
    EXPECT_EQ(Game()->tastings, 1);
    EXPECT_FALSE(Game()->CanvasUnlock->gameObject()->activeSelf()) << "no controller: no card";
    EXPECT_EQ(analytics->Count("minigame_leave"), 0);
    for (FoodOption* f : Foods()) EXPECT_FALSE(f->_canDrag);
}

TEST_F(EatSceneTest, ARefusedFoodLocksEveryFoodUntilTheReactionEndsThenFadesHome) {
    WithController(SpeciesEating(DinoDiet::Plants));
    LoadFeeding();
    FoodOption* meat = FoodNamed("Food0_Meat");
    FoodOption* fish = FoodNamed("Food1_Fish");
    const Vector2 rest = meat->_StartPosition;
    // The length of the reaction is read from the game, so the waits below follow it if it
    // changes.
    const float dislike = Game()->dislikeTime;

    DropAt(meat, 1.0f);
    for (FoodOption* f : Foods()) EXPECT_FALSE(f->_canDrag);
    // While it is tasted no other food can be picked up by a finger.
    const Vector3 fishAt = fish->transform()->position();
    automation->Drag(Screen(fish->transform()), Screen(Vector3{0, 0, 0}), 0.3);
    EXPECT_NEAR(Vector3::Distance(fish->transform()->position(), fishAt), 0, 1e-4f);
    // A carried food moves to the layer "Dragging". Still being on "Default" shows that the drag
    // never began, not merely that the food came back.
    EXPECT_EQ(fish->_SpriteRenderer->sortingLayerName(), "Default");

    // The 0.3 s spent on the blocked drag is taken off. Since the release, 1.1 s plus the reaction
    // less 0.05 s has now passed, so the foods are still locked; 0.1 s later they are free.
    world.Seconds(1.1 - 0.3 + dislike - 0.05);  // the tasting began at 1.1 s
    for (FoodOption* f : Foods()) EXPECT_FALSE(f->_canDrag);
    world.Seconds(0.1);
    for (FoodOption* f : Foods()) EXPECT_TRUE(f->_canDrag);
    EXPECT_FALSE(meat->_inBowl);
    // The lock ends before the refused food is home: the others can be picked up while this one is
    // still fading.
    EXPECT_TRUE(meat->returning());

    // The return has two halves of about a second each. At roughly 0.55 s the food is fading out,
    // at 1.1 s it is already at its place but still faint, and at 2.1 s it is whole again. The
    // move happens while it cannot be seen.
    world.Seconds(0.5);
    EXPECT_LT(meat->_SpriteRenderer->alpha(), 0.9f) << "fading out";
    world.Seconds(0.55);
    Vector3 home = meat->transform()->position();
    EXPECT_NEAR(home.x, rest.x, 1e-3f);
    EXPECT_NEAR(home.y, rest.y, 1e-3f);
    EXPECT_EQ(meat->_SpriteRenderer->sprite(), meat->_OutlineSprite);
    EXPECT_EQ(meat->_SpriteRenderer->maskInteraction(), SpriteMaskInteraction::None);
    EXPECT_LT(meat->_SpriteRenderer->alpha(), 0.5f) << "fading back in";
    world.Seconds(1.0);
    EXPECT_NEAR(meat->_SpriteRenderer->alpha(), 1.0f, 1e-3f);
    EXPECT_NEAR(meat->transform()->localScale().x, 1.0f, 1e-3f);
    EXPECT_FALSE(meat->returning());
    EXPECT_FALSE(main->playerData->HasAnyDino());

    // And the child tries again: the fish can be carried now.
    CarryTo(fish, {0, 0, 0});
    EXPECT_GT(Vector3::Distance(fish->transform()->position(), fishAt), 1.0f);
}

TEST_F(EatSceneTest, AFoodLetGoAtTheReachSlidesHomeInAFifthOfASecondWithItsOutline) {
    LoadFeeding();
    FoodOption* fish = FoodNamed("Food4_Fish");
    const Vector2 rest = fish->_StartPosition;
    // Exactly at the reach is a miss: a release counts only when the distance is smaller.
    DropAt(fish, 2.0f);
    EXPECT_FALSE(fish->_inBowl);
    // While it slides the food keeps the sprite and layer of a carried one; outline and default
    // layer return on arrival.
    EXPECT_EQ(fish->_SpriteRenderer->sprite(), fish->_NormalSprite);
    EXPECT_EQ(fish->_SpriteRenderer->sortingLayerName(), "Dragging");
    world.Seconds(0.1);
    EXPECT_GT(Vector2::Distance({fish->transform()->position().x, fish->transform()->position().y}, rest), 0.05f);
    // 0.22 s in all, just over the 0.2 s of the slide.
    world.Seconds(0.12);
    EXPECT_NEAR(fish->transform()->position().x, rest.x, 1e-3f);
    EXPECT_NEAR(fish->transform()->position().y, rest.y, 1e-3f);
    EXPECT_EQ(fish->_SpriteRenderer->sprite(), fish->_OutlineSprite);
    EXPECT_EQ(fish->_SpriteRenderer->sortingLayerName(), "Default");
    // Well beyond the 1.1 s at which a food in the bowl would be tasted, so a late tasting would
    // show up here.
    world.Seconds(2);
    EXPECT_EQ(Game()->tastings, 0);
    for (FoodOption* f : Foods()) EXPECT_TRUE(f->_canDrag);
}

TEST_F(EatSceneTest, DragsStopAtTheViewsMargins) {
    LoadFeeding();
    FoodOption* food = FoodNamed("Food3_Meat");
    Camera* cam = Camera::main();
    struct Case { Vector3 viewport; Vector2 expected; };  // pointer far outside, clamped viewport point
    // Each case leaves the view on one side only, so the other coordinate must stay at 0.5. The
    // food is held to 0.1 to 0.9 across and 0.15 to 0.9 upwards, with the wider margin at the
    // bottom: a pointer at y = -0.5 gives 0.15.
    const Case cases[] = {{{-0.5f, 0.5f, 0}, {0.1f, 0.5f}}, {{1.5f, 0.5f, 0}, {0.9f, 0.5f}},
                          {{0.5f, -0.5f, 0}, {0.5f, 0.15f}}, {{0.5f, 1.5f, 0}, {0.5f, 0.9f}}};
    for (const Case& c : cases) {
        const Vector3 target = cam->ViewportToWorldPoint(c.viewport);
        food->SetPosition(target, food->transform(), Ease::OutQuad);
        // The food eases towards the clamped point, so it needs this time to arrive before it is
        // measured.
        world.Seconds(0.15);
        const Vector3 got = cam->WorldToViewportPoint(food->transform()->position());
        EXPECT_NEAR(got.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-3f);
    }
}

}  // namespace
