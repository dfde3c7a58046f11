/*
 * Checks and clamps what is asked of one source, then hands the work to AudioSystem, a friend
 * class that can reach the private playback state. Awake registers the source and OnDestroy
 * unregisters it; the destructor does so only if registered_ is still set. Starting a sound needs
 * an enabled source on an active object.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Infinity also becomes the low bound, so an infinite volume is silence and an infinite pitch is
// 0.
float Clamp(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }
}  // namespace

AudioSource::~AudioSource() {
    if (registered_) AudioSystem::Unregister(this);
}

void AudioSource::SetVolume(float v) { volume_ = Clamp(v, 0.0f, 1.0f); }
void AudioSource::SetPitch(float p) { pitch_ = Clamp(p, 0.0f, 4.0f); }

void AudioSource::Awake() { AudioSystem::Register(this); }

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    AudioSystem::Unregister(this);
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("AudioSource on '" + name() + "': Play() without a clip — assign clip first");
        return;
    }
    if (!enabled() || !gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    AudioSystem::StartMain(this);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("AudioSource on '" + name() + "': PlayOneShot() without a clip — check the clip field");
        return;
    }
    if (!enabled() || !gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    AudioSystem::StartOneShot(this, oneShot, Clamp(volumeScale, 0.0f, 1.0f));
}

void AudioSource::Stop() {
    // paused_ counts because Pause() can set it while nothing sounds.
    if (playing_ || oneShots_ > 0 || paused_) AudioSystem::StopAll(this);
}

void AudioSource::Pause() {
    if (paused_) return;
    paused_ = true;
    AudioSystem::PauseAll(this, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    AudioSystem::PauseAll(this, false);
}

// Volume, pitch, group_ and registration stay, so the source can play again.
void AudioSource::ResetPlayback() {
    playing_ = false;
    paused_ = false;
    oneShots_ = 0;
    mainVoice_ = 0;
    time_ = 0;
    playingClip_.reset();
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || oneShots_ > 0); }

void AudioSource::SetTime(float seconds) {
    // Limits come from playingClip_, since `clip` may have been reassigned after Play(). In a
    // 3-second clip, 5 becomes 3 and -1 becomes 0.
    if (!playing_ || !playingClip_) return;
    time_ = Clamp(seconds, 0.0f, playingClip_->length());
    AudioSystem::Seek(this, time_);
}

}  // namespace engine
