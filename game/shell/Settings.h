// The two switches of the settings panel. Their state lives in the preference store ("music",
// "sound": 1 on, 0 off, absent on) and is applied every time the main menu starts.
#pragma once
#include "engine/core/Core.h"

class Settings : public engine::Component {
public:
    engine::Ref<engine::GameObject> _SoundOn, _SoundOff, _MusicOn, _MusicOff;  // switch images

    void MusicSound(bool on);  // music volume 1 or 0; the music keeps playing
    void SoundOn(bool on);     // pauses or resumes every sound, the music included

    // The switches flip what is stored (what a tap on either switch does).
    void ToggleMusic();
    void ToggleSound();

protected:
    void Start() override;
};
