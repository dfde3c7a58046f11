/*
 * Prepares shared engine state before each scene test and puts it back afterwards. Derived
 * fixtures call SetUp first, register scenes into the emptied build settings, then load one and
 * drive it through the automation.
 */
#include "tests/support/game/SceneTest.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/core/Core.h"
#include "engine/tween/Tween.h"
#include "services/analytics/AnalyticsServices.h"

namespace testing_support {

void SceneTest::SetUp() {
    engine::Tweens::Init();
    analytics = RecordingAnalytics::Install();
    // A failed ASSERT returns from this SetUp at once, leaving automation null and shots empty.
    ASSERT_TRUE(platform.Open({.width = 1920, .height = 1080}));
    automation = std::make_unique<engine::Automation>(engine::AutomationTarget{&platform, [this] { world.Frame(); }, 60});
    const char* dir = std::getenv("DM_SHOTS");
    // Without DM_SHOTS the pictures go to the world's own temporary folder.
    shots = dir ? dir : world.userDir();
    std::filesystem::create_directories(shots);
    engine::BuildSettings::Clear();
    engine::SceneManager::SetDeterministicLoads(true);
}

void SceneTest::TearDown() {
    platform.Close();
    engine::BuildSettings::Clear();
    engine::Tweens::Reset();
    services::AnalyticsServices::Reset();
}

void SceneTest::Load(int buildIndex, double seconds) {
    engine::SceneManager::LoadSceneAsync(buildIndex);
    world.Seconds(seconds);
}

bool SceneTest::Run(const std::string& scriptLine) {
    std::ostringstream out;
    std::string error;
    const bool ok = automation->RunLine(scriptLine, out, error);
    // Reports the failure without stopping; the returned value lets the caller decide whether to
    // go on.
    EXPECT_TRUE(ok) << scriptLine << ": " << error;
    return ok;
}

bool SceneTest::Screenshot(const std::string& fileName) { return platform.Screenshot(shots + "/" + fileName); }

}  // namespace testing_support
