#include "game/shell/Settings.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

#include "tests/game/shell/ShellFixture.h"

namespace shell_test {
namespace {

class SettingsTest : public ShellTest {
protected:
    Settings* settings = nullptr;
    void TearDown() override {
        engine::AudioListener::SetPause(false);
        ShellTest::TearDown();
    }
    // The main menu's settings object, as each start of the menu makes it.
    void OpenMenu() {
        GameObject* panel = GameObject::Create("Settings");
        settings = panel->AddComponent<Settings>();
        settings->_MusicOn = Child(panel, "MusicOn");
        settings->_MusicOff = Child(panel, "MusicOff");
        settings->_SoundOn = Child(panel, "SoundOn");
        settings->_SoundOff = Child(panel, "SoundOff");
        world.Frame();
    }
    engine::AudioSource* music() { return mg()->_Music.get(); }
    void Expect(bool musicOn, bool soundOn) {
        EXPECT_EQ(On(settings->_MusicOn), musicOn);
        EXPECT_EQ(On(settings->_MusicOff), !musicOn);
        EXPECT_EQ(On(settings->_SoundOn), soundOn);
        EXPECT_EQ(On(settings->_SoundOff), !soundOn);
        EXPECT_TRUE(music()->isPlaying());  // switched off or paused, the tune goes on underneath
        EXPECT_EQ(music()->volume(), musicOn ? 1.0f : 0.0f);
        EXPECT_EQ(engine::AudioListener::pause(), !soundOn);
    }
};

// The switches and the last species reach the disk when they change, not only at a clean exit.
TEST_F(SettingsTest, SwitchesAndTheLastSpeciesAreOnDiskAsSoonAsTheyChange) {
    OpenMenu();
    settings->ToggleMusic();
    settings->ToggleSound();
    mg()->StartGame();
    const int last = engine::PlayerPrefs::GetInt("LastDino", -1);
    ASSERT_NE(last, -1);
    const std::string path = engine::PlayerPrefs::path();
    engine::PlayerPrefs::Close();  // as if killed: only what was written is read back
    engine::PlayerPrefs::Open(path);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("music", 1), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sound", 1), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastDino", -1), last);
}

TEST_F(SettingsTest, FreshInstallHasMusicAndSoundOn) {
    OpenMenu();
    Expect(true, true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("music", -1), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sound", -1), 1);
}

TEST_F(SettingsTest, SwitchesApplyAtOnceAndComeBackAfterARestart) {
    OpenMenu();
    world.Seconds(1);
    settings->ToggleMusic();
    Expect(false, true);
    world.Seconds(1);
    const float reached = music()->time();
    EXPECT_GT(reached, 1.5f);  // kept playing silently
    settings->ToggleMusic();
    Expect(true, true);
    EXPECT_EQ(music()->time(), reached);  // resumes where it is, not from the start

    settings->ToggleSound();  // pauses the music too, with music on
    Expect(true, false);
    settings->ToggleMusic();
    Expect(false, false);

    // The values reach the disk with the store's next flush; a new run applies them.
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Close();
    engine::AudioListener::SetPause(false);
    engine::PlayerPrefs::Open(world.userDir() + "/prefs.bin");
    LoadAndWait(6);
    LoadAndWait(1);
    OpenMenu();
    Expect(false, false);
    settings->ToggleSound();
    Expect(false, true);
}

}  // namespace
}  // namespace shell_test
