#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/characters/Tiny.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine;

struct TinyFixture : ::testing::Test {
    testing_support::TestWorld world;
    EventsManager* hub = nullptr;
    Tiny* tiny = nullptr;
    Animator* animator = nullptr;
    AudioSource* voice = nullptr;

    void SetUp() override {
        hub = GameObject::Create("Hub")->AddComponent<EventsManager>();
        GameObject* g = GameObject::Create("Tiny");
        voice = g->AddComponent<AudioSource>();
        animator = g->AddComponent<Animator>();
        tiny = g->AddComponent<Tiny>();
        tiny->_Animator = animator;
    }
    void GiveClips(int n) {
        for (int i = 0; i < n; ++i) tiny->happyClips.push_back(std::make_shared<AudioClip>(AudioClip{"cheer_" + std::to_string(i + 1)}));
    }
    int Triggered(const std::string& name) const {
        return static_cast<int>(std::count(animator->triggers.begin(), animator->triggers.end(), name));
    }
};

struct Success {
    const char* name;
    void (*raise)(EventsManager&);
};
const Success kSuccesses[] = {
    {"boneDone", [](EventsManager& h) { h.boneDone.Raise(nullptr); }},
    {"PieceDone", [](EventsManager& h) { h.PieceDone.Raise(); }},
    {"AreaSelected", [](EventsManager& h) { h.AreaSelected.Raise(3); }},
};

TEST_F(TinyFixture, EverySuccessSetsHappyEvenWithoutCheers) {
    for (const Success& s : kSuccesses) {
        SCOPED_TRACE(s.name);
        const int before = Triggered("happy");
        s.raise(*hub);
        EXPECT_EQ(Triggered("happy"), before + 1);
    }
    EXPECT_FALSE(voice->isPlaying());
}

TEST_F(TinyFixture, EverySuccessCheersOnItsOwnSourceAndSetsHappy) {
    GiveClips(1);
    for (const Success& s : kSuccesses) {
        SCOPED_TRACE(s.name);
        const auto played = voice->oneShots.size();
        s.raise(*hub);
        EXPECT_EQ(voice->oneShots.size(), played + 1);
    }
    EXPECT_EQ(Triggered("happy"), 3);
}

TEST_F(TinyFixture, CheersAreDrawnFromTheWholeList) {
    GiveClips(3);
    for (int i = 0; i < 60; ++i) tiny->Happy();
    std::set<std::string> heard;
    for (auto& c : voice->oneShots) heard.insert(c->name);
    EXPECT_EQ(heard, (std::set<std::string>{"cheer_1", "cheer_2", "cheer_3"}));
}

TEST_F(TinyFixture, CelebrationOpenAndClosedDriveTheGuide) {
    hub->CelebrationOpen.Raise();
    hub->CelebrationClosed.Raise();
    EXPECT_EQ(animator->triggers, (std::vector<std::string>{"celebration", "out"}));
}

TEST_F(TinyFixture, ADisabledGuideHearsNothingAndLeavesNoHandlersBehind) {
    tiny->SetEnabled(false);
    EXPECT_FALSE(hub->boneDone.HasHandlers());
    EXPECT_FALSE(hub->PieceDone.HasHandlers());
    EXPECT_FALSE(hub->AreaSelected.HasHandlers());
    EXPECT_FALSE(hub->CelebrationOpen.HasHandlers());
    EXPECT_FALSE(hub->CelebrationClosed.HasHandlers());
    for (const Success& s : kSuccesses) s.raise(*hub);
    EXPECT_TRUE(animator->triggers.empty());

    tiny->SetEnabled(true);  // back in the next minigame: exactly one reaction per success
    hub->PieceDone.Raise();
    EXPECT_EQ(Triggered("happy"), 1);
}

TEST_F(TinyFixture, WithoutAnAnimatorAGuideOnlyLogs) {
    tiny->_Animator = nullptr;
    LogCapture log;
    hub->PieceDone.Raise();
    tiny->In();
    EXPECT_TRUE(log.Contains("_Animator"));
}

}  // namespace
