// The mixer: voices, resampling by pitch, gain ramps, master gain and the output limiter.
//
// Threads: the game thread calls Send and TakeReports; the output thread (the device callback, or
// the game thread itself on the headless device) calls Render. The two meet only in two small
// queues, each behind a mutex held for a swap; Render only ever try-locks them, so a busy game
// thread delays a command by one buffer instead of stalling the sound card.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

struct MixerCommand {
    enum class Kind : std::uint8_t {
        Start,        // voice, group, clip, volume × scale, pitch, loop, paused
        Stop,         // voice (fades out quickly)
        StopGroup,    // group
        Params,       // group: volume, pitch; voice (main clip, may be 0): loop
        PauseGroup,   // group, flag
        Seek,         // voice, seconds
        GlobalPause,  // flag
        Master,       // volume
    };
    Kind kind = Kind::Start;
    std::uint32_t voice = 0;
    std::uint32_t group = 0;
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float scale = 1;   // one-shot volume scale, multiplies the group volume
    float pitch = 1;
    bool loop = false;
    bool flag = false;
    double seconds = 0;
};

struct VoiceReport {
    std::uint32_t voice = 0;
    double seconds = 0;   // position in the clip
    bool ended = false;   // reached its end (or was stopped or stolen)
};

// Soft limiter applied to the mixed output: follows the peak with an instant attack and a slow
// release so overlapping sounds are turned down smoothly instead of clipping, then rounds the
// remaining peaks off. Output never exceeds `ceiling`.
class Limiter {
public:
    explicit Limiter(int sampleRate, float threshold = 0.7f, float ceiling = 0.9f);
    void Process(float* stereo, int frames);
    float ceiling() const { return ceiling_; }
private:
    float threshold_, ceiling_;
    float release_;   // per-frame decay of the peak follower
    float envelope_ = 0;
};

class Mixer {
public:
    Mixer(int sampleRate, int maxVoices);

    // --- Game thread ---
    void Send(MixerCommand c);
    // Positions of every live voice as of the last render, plus voices that ended since the last
    // call. Clips the mixer let go of are handed back in `released` so the last reference to a
    // clip is never dropped on the output thread.
    void TakeReports(std::vector<VoiceReport>& reports, std::vector<std::shared_ptr<AudioClip>>& released);
    int activeVoices() const { return reportedVoices_; }

    // --- Output thread ---
    void Render(float* stereo, int frames);   // interleaved stereo, overwritten
    int sampleRate() const { return rate_; }

private:
    struct Voice {
        std::uint32_t id = 0, group = 0;
        std::shared_ptr<AudioClip> clip;
        double pos = 0;          // clip frames
        float volume = 1;        // group volume × scale
        float scale = 1;
        float pitch = 1;
        float gain = 0;          // current, ramps towards the target
        bool loop = false;
        bool paused = false;     // by its source
        bool holding = false;    // fading out towards a hold; position restored to holdPos after
        bool frozen = false;     // held: not rendered, not advancing
        bool stopping = false;   // fading out, then removed
        double holdPos = 0;
        std::uint64_t age = 0;
    };
    void Apply(MixerCommand& c);
    void Remove(std::size_t index, bool report);
    void Publish();

    int rate_;
    std::size_t maxVoices_;
    float rampStep_;             // gain change per frame (a few milliseconds from 0 to 1)
    bool globalPause_ = false;
    float master_ = 1, masterGain_ = 1;
    std::uint64_t nextAge_ = 0;
    std::vector<Voice> voices_;
    Limiter limiter_;

    std::mutex inMutex_;
    std::vector<MixerCommand> inbox_;   // game thread → mixer
    std::vector<MixerCommand> work_;    // mixer's own

    std::mutex outMutex_;
    std::vector<VoiceReport> outReports_;                 // shared
    std::vector<std::shared_ptr<AudioClip>> outReleased_;
    std::vector<VoiceReport> ended_;                      // mixer's own, not yet published
    std::vector<VoiceReport> positions_;
    std::vector<std::shared_ptr<AudioClip>> released_;
    int liveCount_ = 0;
    int reportedVoices_ = 0;
};

}  // namespace engine
