/*
 * Boots the game's registered scenes over a preferences file in the caller's folder. The
 * automation steps the world through a frame callback, so script lines and the test's own checks
 * act on the same objects.
 */
#include "tests/support/game/GameInProcess.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/audio/AudioListener.h"
#include "engine/storage/Preferences.h"
#include "game/scenes/GameScenes.h"

namespace testing_support {

GameInProcess::GameInProcess(const std::string& userDir) {
    engine::Preferences::Open(userDir + "/prefs.bin");
    platform_.Open(engine::PlatformOptions{});
    engine::Automation::SetAudioPausedReader([] { return engine::AudioListener::pause(); });
    // An empty list first, so index 0 below can only mean a scene registered by the next call.
    engine::BuildSettings::Clear();
    RegisterGameScenes();
    engine::SceneManager::LoadSceneAsync(0);
    automation_ = std::make_unique<engine::Automation>(engine::AutomationTarget{&platform_, [this] { world_.Frame(); }, 60});
}

GameInProcess::~GameInProcess() {
    engine::Preferences::Save();
    platform_.Close();
    engine::AudioListener::SetPause(false);
    engine::BuildSettings::Clear();
}

std::string GameInProcess::Run(const std::string& lines) {
    std::istringstream in(lines);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        std::string error;
        // A refused line does not end the loop: the lines after it still run.
        EXPECT_TRUE(automation_->RunLine(line, out, error)) << line << ": " << error;
    }
    return out.str();
}

}  // namespace testing_support
