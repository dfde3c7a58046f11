// AudioSource: a component that plays clips through the mixer.
//
// Index
//   Settings   clip, loop, playOnAwake (fields); volume()/SetVolume, pitch()/SetPitch
//   Playback   Play, PlayOneShot, Stop, Pause, UnPause
//   State      isPlaying, time()/SetTime
//
// Semantics the game relies on:
// - Play() (re)starts `clip` from the beginning; PlayOneShot(clip, scale) layers a clip on top
//   without touching the one playing. Both follow the source's volume and pitch, also when they
//   change while the sound plays (pitch tweens).
// - isPlaying() is true while the main clip or any one-shot of this source still sounds. A source
//   paused with Pause() reads false until UnPause(); under the global pause
//   (AudioListener::SetPause) sources keep reading true and hold their position.
// - Playback runs on the audio clock, not game time: Time::timeScale does not slow it.
// - Disabling the component or its object stops it; enabling it again with playOnAwake set plays
//   `clip` again. Destroying it stops its sounds at once.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    // --- Settings (fields; set them freely, the mixer picks changes up every frame) ---
    std::shared_ptr<AudioClip> clip;  // the clip Play() starts; a change takes effect at the next Play()
    bool loop = false;                // the main clip repeats seamlessly until Stop()
    bool playOnAwake = false;         // plays `clip` when the source becomes enabled

    float volume() const { return volume_; }    // 0..1, linear gain
    void SetVolume(float v);                    // clamped to 0..1
    float pitch() const { return pitch_; }      // playback rate: 2 = twice as fast and an octave up
    void SetPitch(float p);                     // clamped to 0..4; 0 holds the sound where it is

    // --- Playback ---
    void Play();                                               // restarts `clip`; no clip: logged, nothing
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);  // layered
    void Stop();                                               // main clip and one-shots
    void Pause();                                              // holds every sound of this source
    void UnPause();                                            // resumes where Pause() left them

    // --- State ---
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    float time() const { return time_; }        // seconds into the main clip (clip time); 0 once it ended
    void SetTime(float seconds);                // seeks the main clip; clamped to its length

    ~AudioSource() override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    void ResetPlayback();            // back to silent, as after Stop()
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float time_ = 0.0f;
    bool playing_ = false;           // the main clip sounds (or waits for the mixer to start it)
    bool paused_ = false;
    int oneShots_ = 0;               // one-shots still sounding
    std::uint32_t mainVoice_ = 0;    // mixer voice of the main clip; 0 when none
    std::uint32_t group_ = 0;        // identifies this source's voices in the mixer
    std::shared_ptr<AudioClip> playingClip_;  // what the main voice plays
    // Last values handed to the mixer, so per-frame changes are sent once.
    float sentVolume_ = -1, sentPitch_ = -1;
    bool sentLoop_ = false;
    bool registered_ = false;
};

}  // namespace engine
