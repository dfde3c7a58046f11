// A new player's first starts, driven through the automation mode the way a bot or a CI script
// drives the app: splash, menu with music, the settings switches, and the same choices after a
// restart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/game/GameInProcess.h"

namespace {

using nlohmann::json;
using testing_support::ActiveIn;

// One start of the game in the headless mode, on a user folder that outlives it.
class GameStart {
public:
    explicit GameStart(const std::string& userDir) : game_(userDir) {}
    // Runs script lines; the last dump, if any, is returned.
    json Script(const std::string& lines) { return testing_support::LastDump(game_.Run(lines)); }

private:
    testing_support::GameInProcess game_;
};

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
        EXPECT_TRUE(ActiveIn(d, "Logo"));

        d = run.Script("wait 3\ndump -");
        EXPECT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_TRUE(ActiveIn(d, "PlayButton"));
        EXPECT_TRUE(ActiveIn(d, "SettingsButton"));
        EXPECT_FALSE(ActiveIn(d, "GameCanvas"));  // no overlay buttons in the menu
        ASSERT_TRUE(Music());
        EXPECT_TRUE(Music()->isPlaying());
        EXPECT_EQ(Music()->volume(), 1.0f);
        EXPECT_FALSE(d["audioPaused"].get<bool>());

        d = run.Script("tap-object SettingsButton\nwait 0.5\ndump -");
        EXPECT_TRUE(ActiveIn(d, "Panel"));
        EXPECT_TRUE(ActiveIn(d, "MusicOn"));
        EXPECT_FALSE(ActiveIn(d, "MusicOff"));
        EXPECT_TRUE(ActiveIn(d, "SoundOn"));

        d = run.Script("tap-object MusicSwitch\nwait 0.2\ndump -");
        EXPECT_EQ(d["prefs"]["music"], 0);
        EXPECT_TRUE(ActiveIn(d, "MusicOff"));
        EXPECT_FALSE(ActiveIn(d, "MusicOn"));
        EXPECT_TRUE(Music()->isPlaying());
        EXPECT_EQ(Music()->volume(), 0.0f);

        d = run.Script("tap-object SoundSwitch\nwait 0.2\ndump -");
        EXPECT_EQ(d["prefs"]["sound"], 0);
        EXPECT_TRUE(ActiveIn(d, "SoundOff"));
        EXPECT_TRUE(d["audioPaused"].get<bool>());

        d = run.Script("tap-object CloseSettingsButton\nwait 0.2\ndump -");
        EXPECT_FALSE(ActiveIn(d, "Panel"));
    }
    {
        GameStart run(user.path());
        json d = run.Script("wait 3.5\ndump -");
        ASSERT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_TRUE(d["audioPaused"].get<bool>());
        EXPECT_EQ(Music()->volume(), 0.0f);
        // The second start brings the rating prompt over the menu; the cross puts it away.
        d = run.Script("tap-object RateClose\ntap-object SettingsButton\nwait 0.5\ndump -");
        EXPECT_TRUE(ActiveIn(d, "MusicOff"));
        EXPECT_TRUE(ActiveIn(d, "SoundOff"));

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
    EXPECT_FALSE(ActiveIn(d, "Panel"));
    d = run.Script("tap-object SettingsButton\nwait 0.5\ndump -");
    ASSERT_TRUE(ActiveIn(d, "Panel"));
    d = run.Script("key escape\nwait 0.3\ndump -");
    EXPECT_FALSE(ActiveIn(d, "Panel"));
    EXPECT_FALSE(ActiveIn(d, "Veil"));
    d = run.Script("key escape\nwait 0.3\ndump -");
    EXPECT_EQ(d["activeScene"]["name"], "Intro");
    EXPECT_TRUE(ActiveIn(d, "PlayButton"));
}

TEST(NewcomerTest, PlayLeadsANewPlayerUnderTheDigCurtain) {
    testing_support::TempDir user;
    GameStart run(user.path());
    json d = run.Script("wait 3.5\ntap-object PlayButton\nwait 0.5\ndump -");
    EXPECT_TRUE(ActiveIn(d, "TransitionToDigCanvas"));
    EXPECT_TRUE(d["prefs"].contains("LastDino"));
    d = run.Script("wait 2\ndump -");
    // The excavation when it is part of the build; else the menu again, curtain lifted.
    if (d["activeScene"]["buildIndex"] == 2) {
        EXPECT_TRUE(ActiveIn(d, "GameCanvas"));
        EXPECT_TRUE(ActiveIn(d, "HomeButton"));
        EXPECT_FALSE(ActiveIn(d, "BackButton"));
    } else {
        EXPECT_EQ(d["activeScene"]["name"], "Intro");
        EXPECT_FALSE(ActiveIn(d, "TransitionToDigCanvas"));
    }
}

}  // namespace
