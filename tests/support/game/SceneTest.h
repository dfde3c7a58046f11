// The fixture for tests of the game's real scenes: a headless world and platform at the
// reference size (1920x1080), the recording analytics service, tweens, deterministic loads and
// empty build settings that the test fills with the registrations it needs.
//
//   class DigSceneTest : public testing_support::SceneTest {
//       void SetUp() override { SceneTest::SetUp(); RegisterDigScene(); Load(2, 1.6); }
//   };
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "tests/support/game/RecordingAnalytics.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

class SceneTest : public ::testing::Test {
protected:
    TestWorld world;
    engine::HeadlessPlatform platform;
    std::shared_ptr<RecordingAnalytics> analytics;
    std::unique_ptr<engine::Automation> automation;  // runs script lines ("tap-object PlayButton")
    std::string shots;                               // where Screenshot writes: $DM_SHOTS or the user folder

    void SetUp() override;
    void TearDown() override;

    // --- Driving ---
    void Load(int buildIndex, double seconds);       // loads a scene alone, then runs `seconds` of game time
    bool Run(const std::string& scriptLine);         // one automation line; false (reported) when it fails
    // --- Looking ---
    bool Screenshot(const std::string& fileName);    // a PNG of the current frame under `shots`
};

}  // namespace testing_support
