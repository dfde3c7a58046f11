/*
 * Start feeds each stored choice back through the setter a tap also reaches, so the images, the
 * stored value and the audio change together. The setters store the state they are given; the
 * toggles read the stored one, pass on its opposite and then save.
 */
#include "game/shell/Settings.h"

#include "engine/audio/AudioListener.h"
#include "engine/storage/Preferences.h"
#include "game/shell/MainGame.h"

void Settings::Start() {
    MusicSound(engine::PlayerPrefs::GetInt("music", 1) != 0);
    SoundOn(engine::PlayerPrefs::GetInt("sound", 1) != 0);
}

void Settings::MusicSound(bool on) {
    Debug::Log(std::string("MusicOn: ") + (on ? "True" : "False"));
    if (_MusicOn) _MusicOn->SetActive(on);
    if (_MusicOff) _MusicOff->SetActive(!on);
    engine::PlayerPrefs::SetInt("music", on ? 1 : 0);
    if (MainGame::Instance) MainGame::Instance->ActivateMusic(on);
}

void Settings::SoundOn(bool on) {
    Debug::Log(std::string("SoundOn: ") + (on ? "True" : "False"));
    if (_SoundOn) _SoundOn->SetActive(on);
    if (_SoundOff) _SoundOff->SetActive(!on);
    engine::PlayerPrefs::SetInt("sound", on ? 1 : 0);
    engine::AudioListener::SetPause(!on);
}

// A child's choice is kept at once: an app killed later must not forget it.
void Settings::ToggleMusic() {
    // An absent key reads as 1, and 1 == 0 is false, so the first toggle turns the music off.
    MusicSound(engine::PlayerPrefs::GetInt("music", 1) == 0);
    engine::PlayerPrefs::Save();
}
void Settings::ToggleSound() {
    SoundOn(engine::PlayerPrefs::GetInt("sound", 1) == 0);
    engine::PlayerPrefs::Save();
}
