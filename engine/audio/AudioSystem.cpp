// The audio system's state on the game thread, the frame step and the two output devices.
#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Ties a mixer voice id back to the source that started it. `main` decides how an ending is
// applied in Step: a main voice clears the source's playing state, while a one-shot lowers its
// count by one.
struct VoiceOwner {
    Ref<AudioSource> source;
    bool main = false;
};

struct State {
    bool initialized = false;
    AudioBackend backend = AudioBackend::Headless;
    AudioSettings settings;
    std::unique_ptr<Mixer> mixer;
    SDL_AudioDeviceID device = 0;
    bool sdlAudioInit = false;
    int hook = 0;
    double carry = 0;                    // headless: fractional frames not rendered yet
    std::vector<float> scratch;
    std::function<void(const float*, int)> tap;
    // Keyed by voice id. An entry goes when its voice's ending is applied or when the game thread
    // stops the voice, so a late report for a stopped voice finds no entry and is skipped.
    std::unordered_map<std::uint32_t, VoiceOwner> voices;
    // Id 0 stands for "no voice" and is skipped on wrap. Shutdown and Init leave both counters
    // running, so a new mixer does not start again from ids used before.
    std::uint32_t nextVoice = 1;
    std::uint32_t nextGroup = 1;
    bool globalPause = false;
    bool appPause = false;     // the application is paused; composes with the listener's pause
    bool hold = false;         // something covers the game (a full-screen ad); composes with both
    float master = 1;
    std::vector<VoiceReport> reports;
    std::vector<std::shared_ptr<AudioClip>> released;
};

void CloseSdl(State& s);

// One context's audio. The world goes before it, so sources destroyed by the world's teardown
// still unregister here; the device is closed (waiting for its callback) before the mixer goes.
struct ContextAudio {
    State state;
    // Sources live on the main thread only; the list is separate from the mixer so it survives
    // a Shutdown/Init pair.
    std::vector<AudioSource*> sources;
    ~ContextAudio() { CloseSdl(state); }
};
State& S() { return Context::Current().Get<ContextAudio>().state; }
std::vector<AudioSource*>& Sources() { return Context::Current().Get<ContextAudio>().sources; }

void SdlCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    // `len` is in bytes and one stereo float frame takes 8, so 8192 bytes ask for 1024 frames.
    mixer->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

bool OpenSdlDevice(State& s) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no audio device (") + SDL_GetError() + ") — playing silently");
        return false;
    }
    // Set before the later checks, so that CloseSdl also balances the subsystem start when one of
    // them fails.
    s.sdlAudioInit = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    // These SDL drivers open successfully without a sound card, so they are turned down here and
    // Init stays on the headless device.
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
        Log::Warning(std::string("Audio: no audio device (driver '") + (driver ? driver : "none") +
                     "') — playing silently");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = s.settings.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The clamp also keeps the value within SDL's 16-bit field.
    want.samples = static_cast<Uint16>(std::clamp(s.settings.bufferFrames, 128, 8192));
    want.callback = SdlCallback;
    // SDL keeps this raw pointer for its callback thread. The mixer must therefore exist before
    // the device opens and outlive it until CloseSdl returns.
    want.userdata = s.mixer.get();
    SDL_AudioSpec have{};
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the card's format
    if (s.device == 0) {
        Log::Warning(std::string("Audio: cannot open the audio device (") + SDL_GetError() + ") — playing silently");
        return false;
    }
    // SDL opens devices paused; the callback starts running from here.
    SDL_PauseAudioDevice(s.device, 0);
    Log::Info("Audio: playing through '" + std::string(driver) + "' at " + std::to_string(s.settings.sampleRate) + " Hz");
    return true;
}

// Works on a half-opened device and can be called repeatedly: each part is undone only if its
// handle or flag is set, and then reset.
void CloseSdl(State& s) {
    if (s.device) SDL_CloseAudioDevice(s.device);  // waits for a running callback
    s.device = 0;
    if (s.sdlAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudioInit = false;
}

// Guarantees that State::mixer exists. Functions that start a sound or change output state call it
// before they queue a command; pausing or seeking a source without a mixer just returns instead.
void EnsureInit() {
    if (!S().initialized) {
        Log::Debug("Audio: first sound before AudioSystem::Init — using the silent device");
        AudioSystem::Init(AudioBackend::Headless);
    }
}

}  // namespace

// --- Lifetime ---

void AudioSystem::Init(AudioBackend backend, AudioSettings settings) {
    // A second Init first drops the running mixer, its voices and the output tap. A tap set before
    // the first Init is kept, since Shutdown does not run then.
    if (S().initialized) Shutdown();
    State& s = S();
    s.settings = settings;
    // Rates below 8000, zero and negatives included, become 48000. This has to come before the
    // mixer is built, as the mixer and the device must agree on the rate.
    if (s.settings.sampleRate < 8000) s.settings.sampleRate = 48000;
    s.mixer = std::make_unique<Mixer>(s.settings.sampleRate, s.settings.maxVoices);
    // Headless is the starting value, so a failed SDL open needs no further change to the recorded
    // back end.
    s.backend = AudioBackend::Headless;
    if (backend == AudioBackend::Sdl) {
        if (OpenSdlDevice(s)) s.backend = AudioBackend::Sdl;
        else CloseSdl(s);
    }
    s.carry = 0;
    // Room for 1024 stereo frames, the largest block that Step renders at once.
    s.scratch.assign(2 * 1024, 0.0f);
    // These match a newly built mixer, which starts unpaused at full volume. If the engine is
    // already paused, the next Step sees the difference from `appPause` and sends the pause.
    s.globalPause = false;
    s.appPause = false;
    s.hold = false;
    s.master = 1;
    s.hook = Engine::AddFrameHook(FrameStage::EndOfFrame, [] { AudioSystem::Step(); });
    s.initialized = true;
}

// Order matters: the hook goes first so that no Step follows, then the device closes, which waits
// for a running callback, and only then is the mixer destroyed. Sources stay registered with their
// group ids for a later Init.
void AudioSystem::Shutdown() {
    State& s = S();
    if (!s.initialized) return;
    Engine::RemoveFrameHook(s.hook);
    s.hook = 0;
    CloseSdl(s);
    s.mixer.reset();
    s.voices.clear();
    s.reports.clear();
    s.released.clear();
    s.tap = nullptr;
    for (AudioSource* src : Sources()) src->ResetPlayback();
    s.initialized = false;
}

bool AudioSystem::initialized() { return S().initialized; }
AudioBackend AudioSystem::backend() { return S().backend; }
int AudioSystem::sampleRate() { return S().settings.sampleRate; }

void AudioSystem::SetOutputTap(std::function<void(const float*, int)> tap) { S().tap = std::move(tap); }
int AudioSystem::activeVoices() { return S().mixer ? S().mixer->activeVoices() : 0; }

// --- Frame step ---

void AudioSystem::Step() {
    State& s = S();
    if (!s.initialized) return;
    if (Engine::paused() != s.appPause) {
        s.appPause = Engine::paused();
        MixerCommand c;
        c.kind = MixerCommand::Kind::GlobalPause;
        c.flag = s.globalPause || s.appPause || s.hold;
        s.mixer->Send(std::move(c));
    }

    for (AudioSource* src : Sources()) {
        // An idle source has no voices to update; its current values are picked up when it next
        // starts a sound.
        if (!src->playing_ && src->oneShots_ == 0) continue;
        // Compares with the values last sent, so an unchanged source queues nothing.
        if (src->sentVolume_ != src->volume_ || src->sentPitch_ != src->pitch_ || src->sentLoop_ != src->loop) {
            MixerCommand c;
            c.kind = MixerCommand::Kind::Params;
            c.group = src->group_;
            // May be 0 when only one-shots are playing; the mixer then leaves the loop flags
            // alone.
            c.voice = src->mainVoice_;
            c.volume = src->volume_;
            c.pitch = src->pitch_;
            c.loop = src->loop;
            s.mixer->Send(std::move(c));
            src->sentVolume_ = src->volume_;
            src->sentPitch_ = src->pitch_;
            src->sentLoop_ = src->loop;
        }
    }

    if (s.backend == AudioBackend::Headless) {
        // Whole frames are rendered and the fraction is carried over. At 44100 Hz and 1/144 s per
        // step, 306.25 frames are due: 306 are rendered, and the saved quarters add up to a 307th
        // on about every fourth step.
        s.carry += static_cast<double>(Time::unscaledDeltaTime()) * s.settings.sampleRate;
        // The small bias lets 799.9999995 count as 800 frames; the carry would then be slightly
        // negative, so the next line holds it at 0.
        int frames = static_cast<int>(std::floor(s.carry + 1e-6));
        s.carry = std::max(0.0, s.carry - frames);
        const int block = static_cast<int>(s.scratch.size() / 2);
        do {  // a zero-frame render still applies this frame's commands
            // Long frames are split to fit the scratch buffer: 2500 frames render as 1024, 1024
            // and 452.
            int n = std::min(frames, block);
            s.mixer->Render(s.scratch.data(), n);
            if (s.tap && n > 0) s.tap(s.scratch.data(), n);
            frames -= n;
        } while (frames > 0);
    }

    s.mixer->TakeReports(s.reports, s.released);
    for (const VoiceReport& r : s.reports) {
        // StartMain and StopAll erase ids as they queue a stop, so the old voice's ending cannot
        // reset a source that has already started a new sound.
        auto it = s.voices.find(r.voice);
        if (it == s.voices.end()) continue;
        AudioSource* src = it->second.source.get();
        if (!src) {
            s.voices.erase(it);
            continue;
        }
        if (it->second.main) {
            if (r.ended) {
                src->playing_ = false;
                src->mainVoice_ = 0;
                src->time_ = 0;
                src->playingClip_.reset();
            } else {
                // Only the main voice drives the source's time; position reports of one-shots
                // change nothing.
                src->time_ = static_cast<float>(r.seconds);
            }
        } else if (r.ended) {
            src->oneShots_ = std::max(0, src->oneShots_ - 1);
        }
        // Comes last because `it` is still read above.
        if (r.ended) s.voices.erase(it);
    }
    s.reports.clear();
    s.released.clear();  // the last references to finished clips go here, on the game thread
}

// --- Sources ---

void AudioSystem::Register(AudioSource* src) {
    if (src->registered_) return;
    src->registered_ = true;
    src->group_ = S().nextGroup++;
    Sources().push_back(src);
}

void AudioSystem::Unregister(AudioSource* src) {
    if (!src->registered_) return;
    // Must run before the source leaves the list, so that its voices are stopped and no map entry
    // still points to it.
    if (S().initialized) StopAll(src);
    src->registered_ = false;
    std::erase(Sources(), src);
}

// Replaces the source's main voice and leaves its one-shots playing. The old voice fades out in
// the mixer under its own id while the new one starts, so the two may overlap briefly.
void AudioSystem::StartMain(AudioSource* src) {
    EnsureInit();
    State& s = S();
    Register(src);
    if (src->mainVoice_ != 0) {
        MixerCommand stop;
        stop.kind = MixerCommand::Kind::Stop;
        stop.voice = src->mainVoice_;
        s.mixer->Send(std::move(stop));
        // Without this, the ending reported for the old voice would clear `playing_` for the new
        // one in Step.
        s.voices.erase(src->mainVoice_);
    }
    if (src->paused_) {  // Play() restarts and resumes: one-shots held by Pause() go on too
        src->paused_ = false;
        PauseAll(src, false);
    }
    if (src->oneShots_ == 0) {
        // Nothing else of this source is in the mixer, so the group starts from these values.
        // Otherwise the step sends them to the whole group if they changed.
        src->sentVolume_ = src->volume_;
        src->sentPitch_ = src->pitch_;
        src->sentLoop_ = src->loop;
    }
    // When the counter wraps around, 0 is passed over because `mainVoice_ == 0` means that no main
    // voice exists.
    std::uint32_t id = s.nextVoice++;
    if (id == 0) id = s.nextVoice++;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Start;
    c.voice = id;
    c.group = src->group_;
    c.clip = src->clip;
    c.volume = src->volume_;
    c.pitch = src->pitch_;
    c.loop = src->loop;
    s.mixer->Send(std::move(c));
    s.voices[id] = {Ref<AudioSource>(src), true};
    src->mainVoice_ = id;
    src->playing_ = true;
    src->time_ = 0;
    src->playingClip_ = src->clip;
}

void AudioSystem::StartOneShot(AudioSource* src, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    EnsureInit();
    State& s = S();
    Register(src);
    std::uint32_t id = s.nextVoice++;
    if (id == 0) id = s.nextVoice++;
    if (!src->playing_ && src->oneShots_ == 0) {
        // Nothing of this source is in the mixer: its group parameters start fresh with this voice.
        src->sentVolume_ = src->volume_;
        src->sentPitch_ = src->pitch_;
        src->sentLoop_ = src->loop;
    }
    MixerCommand c;
    c.kind = MixerCommand::Kind::Start;
    c.voice = id;
    c.group = src->group_;
    c.clip = clip;
    // Uses the values the group already has, not the source's latest. If `volume_` has just
    // changed, Step sends the change to the whole group, this voice included, so its voices stay
    // in line.
    c.volume = src->sentVolume_;
    c.scale = volumeScale;
    c.pitch = src->sentPitch_;
    c.loop = false;
    // A one-shot started on a paused source is created held, and it begins when the group is
    // resumed.
    c.flag = src->paused_;
    s.mixer->Send(std::move(c));
    s.voices[id] = {Ref<AudioSource>(src), false};
    ++src->oneShots_;
}

// Forgets the voices at once instead of waiting for their endings, and also sweeps out entries
// whose source reference has become null. Without a mixer, only the source's own playback state is
// reset.
void AudioSystem::StopAll(AudioSource* src) {
    State& s = S();
    if (s.initialized) {
        MixerCommand c;
        c.kind = MixerCommand::Kind::StopGroup;
        c.group = src->group_;
        s.mixer->Send(std::move(c));
        std::erase_if(s.voices, [src](const auto& kv) {
            AudioSource* o = kv.second.source.get();
            return o == src || o == nullptr;
        });
    }
    src->ResetPlayback();
}

void AudioSystem::PauseAll(AudioSource* src, bool paused) {
    if (!S().initialized) return;
    MixerCommand c;
    c.kind = MixerCommand::Kind::PauseGroup;
    c.group = src->group_;
    c.flag = paused;
    S().mixer->Send(std::move(c));
}

void AudioSystem::Seek(AudioSource* src, float seconds) {
    if (!S().initialized || src->mainVoice_ == 0) return;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Seek;
    c.voice = src->mainVoice_;
    c.seconds = seconds;
    S().mixer->Send(std::move(c));
}

// --- Listener ---

void AudioSystem::SetGlobalPause(bool paused) {
    EnsureInit();
    State& s = S();
    s.globalPause = paused;
    MixerCommand c;
    c.kind = MixerCommand::Kind::GlobalPause;
    c.flag = paused || s.appPause || s.hold;
    s.mixer->Send(std::move(c));
}

void AudioSystem::SetHold(bool held) {
    EnsureInit();
    State& s = S();
    s.hold = held;
    MixerCommand c;
    c.kind = MixerCommand::Kind::GlobalPause;
    c.flag = s.globalPause || s.appPause || held;
    s.mixer->Send(std::move(c));
}

bool AudioSystem::held() { return S().hold; }

bool AudioSystem::globalPause() { return S().globalPause; }
bool AudioSystem::outputPaused() { return S().globalPause || S().appPause || S().hold; }

void AudioSystem::SetMasterVolume(float v) {
    EnsureInit();
    State& s = S();
    // NaN would pass through std::clamp, so non-finite values become silence; 1.5 becomes 1.
    s.master = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    MixerCommand c;
    c.kind = MixerCommand::Kind::Master;
    c.volume = s.master;
    s.mixer->Send(std::move(c));
}

float AudioSystem::masterVolume() { return S().master; }

}  // namespace engine
