// The audio system: owns the mixer and its output device, and steps playback once per frame.
//
//   AudioSystem::Init(AudioBackend::Sdl);       // desktop: the sound card, on its own thread
//   AudioSystem::Init(AudioBackend::Headless);  // tests, automation: silent, follows the game clock
//   ...
//   AudioSystem::Shutdown();
//
// With the SDL back end the mixer runs on the device's callback thread; the game thread only
// queues commands and reads back positions, each under a lock held for a swap. With the
// headless back end the frame step renders exactly the frame's (unscaled) time, so a 1 s clip at
// pitch 1 stops playing after 1 s of game clock. When no real device can be opened (or SDL picks
// a dummy driver) Init falls back to the headless device with a logged warning; it never fails.
//
// Sources used before Init get a headless device on first use, so scene tests need no set-up.
// Everything here is for the main thread; clips may be made on any thread (see Synth).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource;

enum class AudioBackend { Sdl, Headless };

struct AudioSettings {
    int sampleRate = 48000;   // mixer output rate, frames per second
    int bufferFrames = 1024;  // SDL device buffer; about 21 ms at 48 kHz
    int maxVoices = 64;       // more voices steal the oldest one-shot
};

class AudioSystem {
public:
    // --- Lifetime ---
    static void Init(AudioBackend backend, AudioSettings settings = {});
    static void Shutdown();
    static bool initialized();
    static AudioBackend backend();           // what actually runs (Headless after a fallback)
    static int sampleRate();

    // --- Frame step (registered as an end-of-frame hook by Init) ---
    // Sends this frame's volume/pitch changes, renders the frame's time on the headless device
    // and applies the positions and endings the mixer reported.
    static void Step();

    // --- Headless inspection (tests) ---
    // Called with every block the headless device renders (interleaved stereo, after limiting).
    static void SetOutputTap(std::function<void(const float* stereo, int frames)> tap);
    static int activeVoices();               // voices the mixer is playing, as last reported

    // --- Used by AudioSource and AudioListener ---
    static void Register(AudioSource* s);
    static void Unregister(AudioSource* s);
    static void StartMain(AudioSource* s);
    static void StartOneShot(AudioSource* s, const std::shared_ptr<AudioClip>& clip, float volumeScale);
    static void StopAll(AudioSource* s);
    static void PauseAll(AudioSource* s, bool paused);
    static void Seek(AudioSource* s, float seconds);
    static void SetGlobalPause(bool paused);
    static bool globalPause();
    // A hold kept apart from the listener's pause, so that neither undoes the other.
    static void SetHold(bool held);
    static bool held();
    static bool outputPaused();              // the listener's pause or the application's
    static void SetMasterVolume(float v);
    static float masterVolume();
};

}  // namespace engine
