// A new player's first starts, driven through the automation mode the way a bot or a CI script
// drives the app: splash, menu with music, the settings switches, and the same choices after a
// restart.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/storage/Preferences.h"
#include "game/scenes/GameScenes.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// One start of the game in the headless mode, on a user folder that outlives it.
class GameStart {
public:
    explicit GameStart(const std::string& userDir) {
        engine::Preferences::Open(userDir + "/prefs.bin");
        engine::PlatformOptions options;
        platform_.Open(options);
        engine::Automation::SetAudioPausedReader([] { return engine::AudioListener::pause(); });
        engine::BuildSettings::Clear();
        RegisterGameScenes();
        engine::SceneManager::LoadSceneAsync(0);
        automation_ = std::make_unique<engine::Automation>(engine::AutomationTarget{&platform_, [this] { world_.Frame(); }, 60});
    }
    ~GameStart() {
        engine::Preferences::Save();  // what the app does when it ends
        platform_.Close();
        engine::AudioListener::SetPause(false);
        engine::BuildSettings::Clear();
    }

    // Runs script lines; the last dump, if any, is returned.
    json Script(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out, err;
        std::string line;
        json last;
        while (std::getline(in, line)) {
            std::string error;
            EXPECT_TRUE(automation_->RunLine(line, out, error)) << line << ": " << error;
            if (line == "dump -") {
                std::string text = out.str();
                last = json::parse(text.substr(text.rfind('{', text.find("\"frame\"")) ));
                out.str("");
            }
        }
        return last;
    }

private:
    testing_support::TestWorld world_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Automation> automation_;
};

const json* Object(const json& dump, const std::string& name) {
    for (const json& o : dump["objects"])
        if (o["name"] == name) return &o;
    return nullptr;
}
bool Active(const json& dump, const std::string& name) {
    const json* o = Object(dump, name);
    return o && (*o)["active"].get<bool>();
}
engine::AudioSource* Music() {
    engine::GameObject* g = engine::GameObject::Find("GameRoot/Music");
    return g ? g->GetComponent<engine::AudioSource>() : nullptr;
}

TEST(NewcomerTest, SplashThenMenuWithMusicAndSwitchesRememberedAfterARestart) {
    testing_support::TempDir user;
    {
        GameStart run(user.path());
        json d = run.Script("wait 0.5\ndump -");
        EXPECT_EQ(d["activeScene"]["name"], "lumSplash");
        EXPECT_TRUE(Active(d, "Logo"));

        d = run.Script("wait 3\ndump -");
        EXPECT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_TRUE(Active(d, "PlayButton"));
        EXPECT_TRUE(Active(d, "SettingsButton"));
        EXPECT_FALSE(Active(d, "GameCanvas"));  // no overlay buttons in the menu
        ASSERT_TRUE(Music());
        EXPECT_TRUE(Music()->isPlaying());
        EXPECT_EQ(Music()->volume(), 1.0f);
        EXPECT_FALSE(d["audioPaused"].get<bool>());

        d = run.Script("tap-object SettingsButton\nwait 0.5\ndump -");
        EXPECT_TRUE(Active(d, "Panel"));
        EXPECT_TRUE(Active(d, "MusicOn"));
        EXPECT_FALSE(Active(d, "MusicOff"));
        EXPECT_TRUE(Active(d, "SoundOn"));

        d = run.Script("tap-object MusicSwitch\nwait 0.2\ndump -");
        EXPECT_EQ(d["prefs"]["music"], 0);
        EXPECT_TRUE(Active(d, "MusicOff"));
        EXPECT_FALSE(Active(d, "MusicOn"));
        EXPECT_TRUE(Music()->isPlaying());
        EXPECT_EQ(Music()->volume(), 0.0f);

        d = run.Script("tap-object SoundSwitch\nwait 0.2\ndump -");
        EXPECT_EQ(d["prefs"]["sound"], 0);
        EXPECT_TRUE(Active(d, "SoundOff"));
        EXPECT_TRUE(d["audioPaused"].get<bool>());

        d = run.Script("tap-object CloseSettingsButton\nwait 0.2\ndump -");
        EXPECT_FALSE(Active(d, "Panel"));
    }
    {
        GameStart run(user.path());
        json d = run.Script("wait 3.5\ndump -");
        ASSERT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_TRUE(d["audioPaused"].get<bool>());
        EXPECT_EQ(Music()->volume(), 0.0f);
        // The second start brings the rating prompt over the menu; the cross puts it away.
        d = run.Script("tap-object RateClose\ntap-object SettingsButton\nwait 0.5\ndump -");
        EXPECT_TRUE(Active(d, "MusicOff"));
        EXPECT_TRUE(Active(d, "SoundOff"));

        d = run.Script("tap-object SoundSwitch\ntap-object MusicSwitch\nwait 0.2\ndump -");
        EXPECT_FALSE(d["audioPaused"].get<bool>());
        EXPECT_EQ(Music()->volume(), 1.0f);
    }
}

// Escape, the desktop's back key, closes the open settings panel and otherwise does nothing.
TEST(NewcomerTest, TheBackKeyClosesTheOpenPanelAndIsOtherwiseIgnored) {
    testing_support::TempDir user;
    GameStart run(user.path());
    json d = run.Script("wait 3.5\nkey escape\nwait 0.3\ndump -");
    EXPECT_EQ(d["activeScene"]["name"], "Intro");
    EXPECT_FALSE(Active(d, "Panel"));
    d = run.Script("tap-object SettingsButton\nwait 0.5\ndump -");
    ASSERT_TRUE(Active(d, "Panel"));
    d = run.Script("key escape\nwait 0.3\ndump -");
    EXPECT_FALSE(Active(d, "Panel"));
    EXPECT_FALSE(Active(d, "Veil"));
    d = run.Script("key escape\nwait 0.3\ndump -");
    EXPECT_EQ(d["activeScene"]["name"], "Intro");
    EXPECT_TRUE(Active(d, "PlayButton"));
}

TEST(NewcomerTest, PlayLeadsANewPlayerUnderTheDigCurtain) {
    testing_support::TempDir user;
    GameStart run(user.path());
    json d = run.Script("wait 3.5\ntap-object PlayButton\nwait 0.5\ndump -");
    EXPECT_TRUE(Active(d, "TransitionToDigCanvas"));
    EXPECT_TRUE(d["prefs"].contains("LastDino"));
    d = run.Script("wait 2\ndump -");
    // The excavation when it is part of the build; else the menu again, curtain lifted.
    if (d["activeScene"]["buildIndex"] == 2) {
        EXPECT_TRUE(Active(d, "GameCanvas"));
        EXPECT_TRUE(Active(d, "HomeButton"));
        EXPECT_FALSE(Active(d, "BackButton"));
    } else {
        EXPECT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_FALSE(Active(d, "TransitionToDigCanvas"));
    }
}

}  // namespace
