/*
 * Raises events on a hub and checks how the guide's animator and voice answer. Every test starts
 * from a fresh hub and a guide with an audio source and an animator, whose trigger states write
 * their names to a shared list when entered. A trigger can be read as soon as an event is raised,
 * but the state behind it is entered only when a frame runs, so tests that read the list run
 * frames first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/characters/Tiny.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine;

// A guide with a voice and an animator that knows its four triggers.
struct TinyFixture : ::testing::Test {
    testing_support::TestWorld world;
    EventsManager* hub = nullptr;
    Tiny* tiny = nullptr;
    Animator* animator = nullptr;
    AudioSource* voice = nullptr;
    std::vector<std::string> entered;  // states the animator went into, in order

    void SetUp() override {
        hub = GameObject::Create("Hub")->AddComponent<EventsManager>();
        GameObject* g = GameObject::Create("Tiny");
        voice = g->AddComponent<AudioSource>();
        animator = g->AddComponent<Animator>();
        auto controller = std::make_shared<AnimatorController>();
        controller->defaultState = "idle";
        controller->triggers = {"in", "out", "happy", "celebration"};
        controller->states.push_back({.name = "idle"});
        for (const std::string& t : controller->triggers) {
            // One short state for each trigger. The lambda keeps its own copy of the name, because
            // the loop's reference is gone by the time the state is entered.
            controller->states.push_back(
                {.name = t, .loop = false, .duration = 0.05f, .onEnter = [this, t](Animator&) { entered.push_back(t); }});
            controller->transitions.push_back({.trigger = t, .to = t, .fade = 0});
        }
        animator->SetController(controller);
        tiny = g->AddComponent<Tiny>();
        tiny->_Animator = animator;
    }
    // A clip whose every sample is `level`, so the output tells which one sounded.
    static std::shared_ptr<AudioClip> Level(float level) {
        // 2400 samples at 48 kHz last 50 ms.
        return AudioClip::Create("level", std::vector<float>(2400, level), 48000);
    }
    int Entered(const std::string& name) const {
        return static_cast<int>(std::count(entered.begin(), entered.end(), name));
    }
};

// The three events take different arguments, so each is wrapped in a function of one shape and the
// tests can loop over them.
struct Success {
    const char* name;
    void (*raise)(EventsManager&);
};
const Success kSuccesses[] = {
    {"boneDone", [](EventsManager& h) { h.boneDone.Raise(nullptr); }},
    {"PieceDone", [](EventsManager& h) { h.PieceDone.Raise(); }},
    {"AreaSelected", [](EventsManager& h) { h.AreaSelected.Raise(3); }},
};

// happyClips is left empty here: the voice must stay silent while the trigger is still set.
TEST_F(TinyFixture, EverySuccessSetsHappyEvenWithoutCheers) {
    for (const Success& s : kSuccesses) {
        SCOPED_TRACE(s.name);
        s.raise(*hub);
        EXPECT_TRUE(animator->IsTriggerSet("happy"));
        EXPECT_FALSE(voice->isPlaying());
        world.Frames(6);  // the happy move plays and ends
    }
    EXPECT_EQ(Entered("happy"), 3);
}

TEST_F(TinyFixture, EverySuccessCheersOnItsOwnSourceAndSetsHappy) {
    tiny->happyClips = {Level(0.2f)};
    for (const Success& s : kSuccesses) {
        SCOPED_TRACE(s.name);
        s.raise(*hub);
        EXPECT_TRUE(voice->isPlaying());
        EXPECT_TRUE(animator->IsTriggerSet("happy"));
        world.Frames(10);  // the 50 ms cheer is over
        EXPECT_FALSE(voice->isPlaying());
    }
}

TEST_F(TinyFixture, CheersAreDrawnFromTheWholeList) {
    // The levels are far enough apart to stay distinct after rounding to hundredths: 5, 10 and 15.
    tiny->happyClips = {Level(0.05f), Level(0.1f), Level(0.15f)};
    float peak = 0;
    AudioSystem::SetOutputTap([&peak](const float* stereo, int frames) {
        // The buffer holds two samples for each frame, left and right, hence twice the count.
        for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(stereo[i]));
    });
    std::set<int> heard;  // peak levels, in hundredths
    // With even draws, the chance that 40 of them miss one of the three clips is about 3 in ten
    // million.
    for (int i = 0; i < 40; ++i) {
        // Without this reset the loudest clip so far would hide every quieter one after it.
        peak = 0;
        tiny->Happy();
        world.Frames(6);
        heard.insert(static_cast<int>(std::lround(peak * 100)));
    }
    // The tap refers to the local variable peak, so it must be removed before the test returns.
    AudioSystem::SetOutputTap(nullptr);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(TinyFixture, CelebrationOpenAndClosedDriveTheGuide) {
    hub->CelebrationOpen.Raise();
    // A frame after each event lets its state be entered before the next trigger is set, which
    // keeps the order in the list meaningful.
    world.Frame();
    hub->CelebrationClosed.Raise();
    world.Frame();
    EXPECT_EQ(entered, (std::vector<std::string>{"celebration", "out"}));
}

TEST_F(TinyFixture, ADisabledGuideHearsNothingAndLeavesNoHandlersBehind) {
    tiny->SetEnabled(false);
    EXPECT_FALSE(hub->boneDone.HasHandlers());
    EXPECT_FALSE(hub->PieceDone.HasHandlers());
    EXPECT_FALSE(hub->AreaSelected.HasHandlers());
    EXPECT_FALSE(hub->CelebrationOpen.HasHandlers());
    EXPECT_FALSE(hub->CelebrationClosed.HasHandlers());
    for (const Success& s : kSuccesses) s.raise(*hub);
    hub->CelebrationOpen.Raise();
    world.Frame();
    EXPECT_TRUE(entered.empty());

    tiny->SetEnabled(true);  // back in the next minigame: one reaction per success
    hub->PieceDone.Raise();
    world.Frame();
    // Comparing the whole list also rules out a reaction left over from the events raised while
    // the guide was disabled.
    EXPECT_EQ(entered, std::vector<std::string>{"happy"});
}

// Reaches the missing animator both through an event and through a direct call; the log has to
// name the unset field.
TEST_F(TinyFixture, WithoutAnAnimatorAGuideOnlyLogs) {
    tiny->_Animator = nullptr;
    LogCapture log;
    hub->PieceDone.Raise();
    tiny->In();
    EXPECT_TRUE(log.Contains("_Animator"));
}

}  // namespace
