// The excavation: bones per species, uncovering at three quarters, flights, the end of the
// dig, placement, the digging sound and the analytics of a dig.
#include "tests/game/dig/DigFixture.h"

#include <cmath>

namespace dig_test {
namespace {

// Buried() is asked afresh each round, so its front is a bone not yet uncovered. The two waits
// bracket the flight: at 1.55 s the bone is still in the air and at 1.65 s it has landed. On the
// fifth pass i == 4 is true, so that landing alone may show the celebration.
TEST_F(DigTest, FiveBoneSpritesGiveFiveBonesAndTheCelebrationAtTheFifthLanding) {
    Build({.bones = 5});
    ASSERT_EQ(Bones().size(), 5u);
    EXPECT_EQ(site.dig->totalBones, 5);
    int landed = 0;
    site.dig->BoneInBackPack.Add([&] { ++landed; });

    for (int i = 0; i < 5; ++i) {
        Uncover(Buried().front());
        world.Seconds(1.55);
        EXPECT_EQ(landed, i) << "bone " << i + 1 << " still flying";
        EXPECT_FALSE(CelebrationShown()) << "before landing " << i + 1;
        world.Seconds(0.1);
        EXPECT_EQ(landed, i + 1);
        EXPECT_EQ(CelebrationShown(), i == 4) << "after landing " << i + 1;
    }
    EXPECT_EQ(site.gameDone, 1);
    EXPECT_EQ(site.dig->bonesDone, 5);
    EXPECT_TRUE(Bones().empty());                  // all in the backpack, inactive
    EXPECT_EQ(Bones(true).size(), 5u);
}

// A species with no bones would leave a field to scratch for ever.
TEST_F(DigTest, ASpeciesWithNoBonesEndsTheDigAtOnce) {
    // The capture has to exist before Build, because the warning may be logged as soon as the dig
    // starts.
    LogCapture log;
    Build({.bones = 0});
    world.Frame();
    EXPECT_TRUE(Bones().empty());
    EXPECT_EQ(site.gameDone, 1);
    EXPECT_TRUE(CelebrationShown());
    EXPECT_TRUE(log.Contains("has no bones to dig"));
}

TEST_F(DigTest, ThreeQuartersOfItsPatchUncoversABoneOnceAndForAll) {
    Build({.bones = 2});
    int scratching = 0, done = 0, discovered = 0;
    site.hub->boneScrathcing.Add([&] { ++scratching; });
    site.hub->boneDone.Add([&](Bone*) { ++done; });
    Bone* bone = Bones().front();
    bone->boneDiscovered.Add([&] { ++discovered; });

    // 0.74 is just under the limit: the hub hears about the scratching, but the bone stays buried
    // and keeps its sorting layer. The next report of exactly 0.75 is enough, so the limit itself
    // counts as uncovered.
    Report(bone, 0.74f);
    EXPECT_FALSE(bone->done);
    EXPECT_EQ(scratching, 1);
    EXPECT_EQ(bone->_boneRenderer->sortingLayerName(), "Bones");

    Report(bone, 0.75f);
    EXPECT_TRUE(bone->done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(discovered, 1);
    EXPECT_EQ(scratching, 2);
    EXPECT_EQ(bone->_dirtProgress->progress(), 1.0f);  // the rest of the patch went at once
    EXPECT_EQ(bone->_boneRenderer->sortingLayerName(), "DigDone");

    // Once a bone is done, further reports raise nothing. Without that, bonesDone would pass the
    // number of bones and the dig would end too early.
    Report(bone, 0.9f);
    Report(bone, 1.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(scratching, 2);
    EXPECT_EQ(site.dig->bonesDone, 1);
}

TEST_F(DigTest, LastTwoBonesHalfASecondApartEndTheDigAtTheFirstLandingAndAgainAtTheSecond) {
    Build({.bones = 3});
    Uncover(Buried().front());
    world.Seconds(2.0);
    ASSERT_EQ(site.dig->bonesDone, 1);

    // Both pointers are kept here because a bone leaves the buried list once uncovered, while the
    // checks below still need it.
    auto last = Buried();
    ASSERT_EQ(last.size(), 2u);
    Uncover(last[0]);
    world.Seconds(0.5);
    Uncover(last[1]);
    world.Seconds(1.05);  // 1.55 s after the first of the two
    EXPECT_FALSE(CelebrationShown());
    world.Seconds(0.1);   // the first has landed
    EXPECT_TRUE(CelebrationShown());
    // bonesDone rises on uncovering, not on landing. With both bones uncovered it is already 3 of
    // 3 when the first lands, so that landing ends the dig, and so does the second. Whoever
    // listens for the end must bear hearing it twice.
    EXPECT_EQ(site.gameDone, 1);
    EXPECT_TRUE(last[1]->gameObject()->activeSelf()) << "the second is still flying";
    // For the second bone this makes 1.05 + 0.1 + 0.5 = 1.65 s in the air, the same upper bound as
    // for a single flight.
    world.Seconds(0.5);
    EXPECT_FALSE(last[1]->gameObject()->activeSelf());
    EXPECT_EQ(site.gameDone, 2);
    EXPECT_TRUE(CelebrationShown());
}

TEST_F(DigTest, BonesLieInsideThePaddingsAndKeepTheirDistances) {
    // Eight bones per dig, over several digs with different seeds.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        // Seeding before the dig starts makes each layout repeatable, so a failure can be replayed
        // from the traced seed.
        Random::InitState(seed);
        if (!site.dig) {
            Build({.bones = 8, .hand = false});
        } else {
            site.dig->StartDigGame();
            world.Frame();
        }
        Camera* cam = site.camera;
        std::vector<Vector3> placed;
        for (Bone* b : Bones()) {
            // After a restart, bones of the previous seed may still be found although they are due
            // for destruction. Counting them would break both the total of eight and the distance
            // checks.
            if (b->gameObject()->markedForDestroy()) continue;
            Vector3 w = b->transform()->position();
            Vector3 s = cam->WorldToScreenPoint(w);
            // On a 1920 by 1080 screen the paddings leave x from 200 to 1720 and y from 270 + 200
            // = 470 to 880. The 0.01 absorbs rounding on the way from world to screen.
            EXPECT_GE(s.x, 200 - 0.01f);
            EXPECT_LE(s.x, 1920 - 200 + 0.01f);
            EXPECT_LE(s.y, 1080 - 200 + 0.01f);
            EXPECT_GE(s.y, 1080 * 0.25f + 200 - 0.01f);
            EXPECT_GE(Vector2::Distance(w, site.pack->transform()->position()), 2.5f);
            EXPECT_GE(Vector2::Distance(w, site.tiny->transform()->position()), 2.5f);
            // Comparing with the bones already accepted covers each pair once. Vector2 leaves
            // depth out of the distance.
            for (Vector3 p : placed) EXPECT_GE(Vector2::Distance(w, p), 1.2f);
            placed.push_back(w);
        }
        EXPECT_EQ(placed.size(), 8u);
    }
}

TEST_F(DigTest, PlacementWithNoRoomGivesUpAfterFiftyThousandTries) {
    LogCapture log;
    Build({.bones = 0, .hand = false});
    // Paddings that leave a single screen point: the second bone can never keep its distance.
    site.dig->SidesPadding = 960;
    // The sides leave x from 960 to 1920 - 960 = 960. The top padding is 1080 - 470 = 610, so y
    // also runs from 470 to 470.
    site.dig->TopPadding = 1080 - (1080 * 0.25f + 200);
    site.species.Bones.assign(2, std::make_shared<Sprite>());
    // Build has already started one dig; its messages must not be counted with those of the
    // restart.
    log.Clear();
    site.dig->StartDigGame();
    EXPECT_TRUE(log.Contains("Tries:1"));
    EXPECT_TRUE(log.Contains("Tries:50000"));
    EXPECT_EQ(log.Count("TopTries"), 1);
    EXPECT_TRUE(log.Contains("tinyPosition: (-6.00, -3.00, 0.00)"));
    ASSERT_EQ(Bones().size(), 2u);
    // Giving up still places the bone: it stays at the last point tried, here the same as the
    // first bone's.
    EXPECT_LT(Vector2::Distance(Bones()[0]->transform()->position(), Bones()[1]->transform()->position()), 0.01f);
}

TEST_F(DigTest, DiggingSoundNeverOverlapsItself) {
    Build({.bones = 1});
    AudioSource* sound = site.dig->_ProgressAudio.get();
    ScratchCard* top = site.layers[0];
    ScratchInput::PointerDown(0, {-7, 2});
    ASSERT_TRUE(sound->isPlaying());
    const float pitch = sound->pitch();
    auto clip = sound->clip;
    EXPECT_GE(pitch, 0.4f);
    EXPECT_LE(pitch, 0.6f);
    // Reports while it plays change nothing: the same clip keeps going at the same pitch.
    for (int i = 0; i < 8; ++i) {
        ScratchInput::PointerMove(0, {-7 + 0.3f * float(i), 2});
        world.Frame();
        EXPECT_EQ(sound->pitch(), pitch);
        EXPECT_EQ(sound->clip, clip);
        EXPECT_GT(sound->time(), 0.0f) << "restarted at report " << i;
    }
    world.Seconds(0.5);
    ASSERT_FALSE(sound->isPlaying());
    // The pointer is still down and last stood at x = -4.9, so moving to 0 scratches fresh earth.
    // The rise in progress shows that a new report was made, which is what may start the sound
    // again now that the clip has run out.
    float before = top->progress();
    ScratchInput::PointerMove(0, {0, 2});
    EXPECT_GT(top->progress(), before);
    EXPECT_TRUE(sound->isPlaying());
    ScratchInput::PointerUp(0);
}

TEST_F(DigTest, AnalyticsNameTheSpeciesAndTheTimeSpent) {
    Build({.bones = 1});
    world.Frame();
    // This must stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(analytics->Count("minigame_play"), 1);
    const auto& play = analytics->events.front();
    EXPECT_EQ(play.name, "minigame_play");
    ASSERT_EQ(play.parameters.size(), 2u);
    EXPECT_EQ(play.parameters[0], (services::Parameter{"minigame_name", "excavation"}));
    EXPECT_EQ(play.parameters[1], (services::Parameter{"dinosaurs_name", "Rory"}));

    world.Seconds(3);
    site.hub->CelebrationClosed.Raise();
    const RecordingAnalytics::Event* leave = nullptr;
    for (auto& e : analytics->events)
        if (e.name == "minigame_leave") leave = &e;
    ASSERT_NE(leave, nullptr);
    ASSERT_EQ(leave->parameters.size(), 3u);
    EXPECT_EQ(leave->parameters[0], (services::Parameter{"minigame_name", "excavation"}));
    EXPECT_EQ(leave->parameters[1], (services::Parameter{"dinosaurs_name", "Rory"}));
    // Checked before std::get, which throws if the value holds another type.
    ASSERT_TRUE(leave->parameters[2].isDouble());
    EXPECT_EQ(leave->parameters[2].name, "time_until_leave");
    EXPECT_NEAR(std::get<double>(leave->parameters[2].value), 3.0, 0.1);
}

TEST_F(DigTest, AloneInItsSceneTheDigStartsAgainAfterTheCelebration) {
    Build({.bones = 2, .animations = true});
    site.dig->celebrationTemplate = Template{"Celebration", [](GameObject& g) { g.AddComponent<VictoryCelebration>(); }};
    site.dig->Celebration = GameObject::Instantiate(site.dig->celebrationTemplate);
    site.dig->Celebration->SetActive(false);
    world.Seconds(1.5);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (Bone* b : Buried()) Uncover(b);
        // This scratch leaves a mark on the top layer, so that a progress of zero after the
        // restart proves the earth was renewed.
        ScratchInput::PointerDown(0, {-7, 2});
        ScratchInput::PointerUp(0);
        EXPECT_GT(site.layers[0]->progress(), 0.0f);
        int starts = 0;
        EventToken t = site.hub->DigGameStart.Add([&] { ++starts; });
        // Flight, the celebration's own time, its fade and then the restart.
        ASSERT_TRUE(world.RunUntil([&] { return starts > 0; }, 10));
        // The handler holds a reference to starts, which dies at the end of this round. Left
        // subscribed, it would write to a dead variable at the next start.
        site.hub->DigGameStart.Remove(t);
        world.Frame();
        EXPECT_EQ(site.layers[0]->progress(), 0.0f) << "the earth is back";
        EXPECT_EQ(Buried().size(), 2u);
        EXPECT_EQ(Bones(true).size(), 2u) << "the old bones are gone, also those in the backpack";
        EXPECT_EQ(site.dig->bonesDone, 0);
        world.Seconds(1.5);
    }
    // One play comes from the first start and one from each of the two restarts. The third dig is
    // still going, so only two were left.
    EXPECT_EQ(analytics->Count("minigame_play"), 3);
    EXPECT_EQ(analytics->Count("minigame_leave"), 2);
}

}  // namespace
}  // namespace dig_test
