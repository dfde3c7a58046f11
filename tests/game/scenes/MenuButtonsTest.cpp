// The main menu's small buttons, as the menu builds them: each answers a tap with a squash and a
// sound, and goes on doing what it did (the flow is the buttons' own tests' business).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/AudioSource.h"
#include "game/scenes/ParentalScene.h"
#include "game/scenes/RateScene.h"
#include "game/scenes/ShellScenes.h"
#include "tests/support/game/MenuSceneTest.h"

namespace {

using namespace engine;

class MenuButtonsTest : public testing_support::MenuSceneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuButtonsTest, TheSmallButtonAnswersATapWithASquashAndASound) {
    const char* name = GetParam();
    GameObject* button = Automation::FindObject(name);
    ASSERT_NE(button, nullptr);
    const float before = button->transform()->localScale().x;
    std::set<AudioSource*> sounding;  // the menu's music may already play
    for (AudioSource* s : GameObject::FindObjectsOfType<AudioSource>())
        if (s->isPlaying()) sounding.insert(s);
    ASSERT_TRUE(Run(std::string("tap-object ") + name));
    bool answered = false;
    for (AudioSource* s : GameObject::FindObjectsOfType<AudioSource>()) answered = answered || (s->isPlaying() && !sounding.count(s));
    EXPECT_TRUE(answered) << "a sound answers the tap";
    world.Seconds(0.05);
    EXPECT_NE(button->transform()->localScale().x, before) << "the button squashes";
    world.Seconds(0.4);
    EXPECT_FLOAT_EQ(button->transform()->localScale().x, before) << "and is itself again";
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuButtonsTest,
                         ::testing::Values("CrossPromoButton", "SettingsButton", "ParentalButton", "MainMenuRateButton"),
                         [](const auto& button) { return std::string(button.param); });

}  // namespace
