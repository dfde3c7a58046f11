// The main menu loaded alone with the parts its buttons open (analytics, the shell, the parental
// area, the rating prompt), links that leave the game accepted by a stand-in host.
#pragma once
#include <string>

#include "engine/platform/Application.h"
#include "game/scenes/AnalyticsParts.h"
#include "game/scenes/ParentalScene.h"
#include "game/scenes/RateScene.h"
#include "game/scenes/ShellScenes.h"
#include "tests/support/game/SceneTest.h"

namespace testing_support {

class MenuSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RegisterAnalyticsParts();
        RegisterShellScenes();
        RegisterParentalParts();
        RegisterRateParts();
        engine::Application::SetUrlOpener([](const std::string&) { return true; });
        Load(1, 1.5);
    }
};

}  // namespace testing_support
