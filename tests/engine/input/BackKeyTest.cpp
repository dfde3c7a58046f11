// The back key goes to the newest open panel only, and to nothing when none is open.
#include "engine/input/BackKey.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(BackKeyTest, TheNewestOpenPanelTakesEachPressAndAClosedOneNoLonger) {
    testing_support::TestWorld world;
    EXPECT_FALSE(BackKey::Press());

    std::vector<std::string> closed;
    GameObject* settings = GameObject::Create("Settings");
    settings->AddComponent<BackKeyListener>()->onBack = [&] { closed.push_back("settings"); };
    GameObject* gate = GameObject::Create("Gate");
    gate->AddComponent<BackKeyListener>()->onBack = [&, gate] {
        closed.push_back("gate");
        gate->SetActive(false);
    };

    Input::KeyDown(KeyCode::Escape);   // the platform's press
    Input::KeyDown(KeyCode::Escape);   // key repeat: no second press
    Input::KeyUp(KeyCode::Escape);
    EXPECT_EQ(closed, std::vector<std::string>{"gate"});
    EXPECT_TRUE(BackKey::Press());
    EXPECT_EQ(closed, (std::vector<std::string>{"gate", "settings"}));
    settings->SetActive(false);
    EXPECT_FALSE(BackKey::Press());
    EXPECT_EQ(BackKey::takers(), 0);
}
