// The dig's entry and exit choreography.
#include "tests/game/dig/DigFixture.h"

#include <cmath>

#include "game/shell/MainGame.h"

namespace dig_test {
namespace {

TEST_F(DigTest, EntryPutsEverythingBackAndTurnsThePickaxeTenTimes) {
    // The fixture's own choreography is left out, so site.anim stays null and the local component
    // below is the only one moving things.
    Build({.bones = 0, .animations = false});
    // Choreography built by hand, so the places before it are known.
    World::Get().BeginConstruction();
    // Added inside the construction batch, so its fields are filled in before it wakes.
    auto* anim = site.dig->gameObject()->AddComponent<DigAnimations>();
    GameObject* base = GameObject::Create("Base");
    base->transform()->SetPosition({0, -4, 0});
    GameObject* axe = GameObject::Create("PikeAxe");
    axe->transform()->SetPosition({-3.5f, -2.8f, 0});
    axe->transform()->SetEulerAngles({0, 0, 15});
    GameObject* dust = GameObject::Create("Dust", axe->transform());
    dust->SetActive(false);
    anim->Base = base->transform();
    anim->BackPack = site.pack->transform();
    anim->PikeAxe = axe->transform();
    anim->_Tiny = site.tiny;
    World::Get().EndConstruction();

    // Taken before the first frame, because the entry moves everything away from its place as soon
    // as it starts.
    const Vector3 basePos = base->transform()->position(), packPos = site.pack->transform()->position(),
                  guidePos = site.tiny->transform()->position(), axePos = axe->transform()->position();
    world.Frame();  // the entry starts with its first frame
    EXPECT_LT(base->transform()->position().y, basePos.y - 3);  // rising from 5 below
    // Backpack and guide are still at their full offset of 5 after one frame, while the base has
    // already begun to rise and is checked more loosely.
    EXPECT_NEAR(site.pack->transform()->position().y, packPos.y - 5, 1e-3f);
    EXPECT_NEAR(site.tiny->transform()->position().y, guidePos.y - 5, 1e-3f);
    // The pickaxe comes in from the upper right: from (-3.5, -2.8) it is first put at (16.5, 9.2).
    EXPECT_NEAR(axe->transform()->position().x, axePos.x + 20, 1e-3f);
    EXPECT_NEAR(axe->transform()->position().y, axePos.y + 12, 1e-3f);

    // Unwrap the pickaxe's angle frame by frame to count its turns.
    float turned = 0, last = axe->transform()->eulerAngles().z;
    for (int i = 0; i < 120; ++i) {
        world.Frame();
        float now = axe->transform()->eulerAngles().z;
        // Takes the short way round, so a step from 350 to 10 counts as 20 and not as -340. This
        // holds while the axe turns less than 180 degrees in a frame; 3600 degrees over 120 frames
        // average 30.
        turned += DeltaAngle(last, now);
        last = now;
        // The dust must stay hidden until the pickaxe is about to land, and be shown by the end of
        // the two seconds.
        if (Time::time() < 1.15f) {
            EXPECT_FALSE(dust->activeSelf());
        }
    }
    // Ten turns of 360 degrees, in either direction, ending at the 15 degrees the axe started
    // with.
    EXPECT_NEAR(std::fabs(turned), 3600.0f, 0.5f);
    EXPECT_NEAR(axe->transform()->eulerAngles().z, 15.0f, 0.01f);
    for (auto [now, before] : {std::pair{base->transform()->position(), basePos},
                               {site.pack->transform()->position(), packPos},
                               {site.tiny->transform()->position(), guidePos},
                               {axe->transform()->position(), axePos}}) {
        EXPECT_NEAR(now.x, before.x, 1e-4f);
        EXPECT_NEAR(now.y, before.y, 1e-4f);
    }
    EXPECT_TRUE(dust->activeSelf());
    // Accepts a trigger that is still waiting as well as one the animator has already acted on.
    EXPECT_TRUE(site.tinyAnimator->IsTriggerSet("in") || site.tinyAnimator->currentState() != "idle");
}

TEST_F(DigTest, ExitEndsAfterSevenTenthsWithTheGuideLeavingThenTheHandOver) {
    Build({.bones = 1, .animations = true});
    world.Seconds(1.5);
    // Alone in the scene the hand-over is a new dig; by then the guide has been told to go.
    bool outBeforeHandOver = false;
    // A negative time means the hand-over has not happened yet.
    double handOverAt = -1;
    site.hub->DigGameStart.Add([&] {
        handOverAt = Time::timeAsDouble();
        outBeforeHandOver = site.tinyAnimator->IsTriggerSet("out");
    });
    const double start = Time::timeAsDouble();
    site.anim->ExitAnimation();
    // 0.65 s stops just short of the 0.7 s exit and the further 0.1 s passes it, so the hand-over
    // can be neither early nor late.
    world.Seconds(0.65);
    EXPECT_LT(handOverAt, 0);
    EXPECT_NEAR(site.pack->transform()->position().y, -10, 0.5f);
    world.Seconds(0.1);
    // Events fall on frames, so the measured time may be off by one frame of a sixtieth of a
    // second.
    EXPECT_NEAR(handOverAt - start, 0.7, 1.0 / 60 + 1e-3);
    EXPECT_TRUE(outBeforeHandOver);
}

TEST_F(DigTest, WithTheControllerTheExitHandsOverToTheNextScene) {
    PlayerPrefs::Open(world.userDir() + "/prefs.bin");
    MainGame* game = GameObject::Create("GameRoot")->AddComponent<MainGame>();
    SO_Dinosaur finn;
    finn.Name = "Finn";
    // Two sprites, against the single one Build gives its own species, so a totalBones of 2 shows
    // that the dig took the controller's dinosaur.
    finn.Bones.assign(2, std::make_shared<Sprite>());
    game->_dinoData = &finn;
    Build({.bones = 1, .animations = true});
    EXPECT_EQ(site.dig->_dinoData, &finn);
    EXPECT_EQ(site.dig->totalBones, 2);
    world.Seconds(1.5);
    // Buried returns a list of its own, so bones may become done while the loop runs.
    for (Bone* b : Buried()) Uncover(b);
    world.Seconds(1.7);
    ASSERT_TRUE(CelebrationShown());
    game->WarmUpNextScene();  // what the celebration does; the next scene is missing here
    world.ExpectError("has not been added to the build settings");
    engine::LogCapture log;
    site.hub->CelebrationClosed.Raise();
    world.Seconds(0.65);
    EXPECT_FALSE(log.Contains("going home"));
    world.Seconds(0.1);
    EXPECT_TRUE(log.Contains("going home")) << "the exit asks for the next scene, which is missing here";
    EXPECT_TRUE(site.tinyAnimator->IsTriggerSet("out") || site.tinyAnimator->currentState() != "idle");
    // Ends the test if the event is absent, so that back() and front() below are not called on an
    // empty list.
    ASSERT_EQ(analytics->Count("minigame_leave"), 1);
    EXPECT_EQ(*analytics->events.back().Find("dinosaurs_name"), (services::Parameter{"dinosaurs_name", "Finn"}));
    EXPECT_EQ(*analytics->events.front().Find("dinosaurs_name"), (services::Parameter{"dinosaurs_name", "Finn"}));
}

}  // namespace
}  // namespace dig_test
