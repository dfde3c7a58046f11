// An audio clip: immutable 16-bit samples shared by sources and the mixer.
// Clips are held by std::shared_ptr; once made they never change, so the mixer thread may read
// them while the game thread holds them too. Sounds are made as floats and kept as 16-bit, which
// halves what the music and effects hold and is far below anything a child could hear at the
// levels the game plays at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // One 16-bit step: a stored sample times this is its value in -1..1.
    static constexpr float kSampleScale = 1.0f / 32767.0f;

    // --- Creation ---
    // `samples` are interleaved frames (channels values per frame), nominally in -1..1; values
    // beyond are clamped and anything not finite becomes silence.
    // A frequency below 1 or a channel count outside 1..2 yields an empty clip (logged).
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int frequency,
                                             int channels = 1);
    // A clip of silence, `seconds` long (mono).
    static std::shared_ptr<AudioClip> Silent(std::string name, float seconds, int frequency = 48000);
    // The stored form of one float sample: clamped to -1..1, rounded half away from zero.
    static std::int16_t Quantize(float v);

    // --- Reading ---
    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }            // sample frames per second
    int channels() const { return channels_; }              // 1 (mono) or 2 (interleaved stereo)
    std::size_t samples() const { return frames_; }         // length in sample frames
    float length() const;                                   // seconds at pitch 1
    const std::vector<std::int16_t>& pcm() const { return data_; }  // interleaved, frames × channels
    std::size_t bytes() const { return data_.size() * sizeof(std::int16_t); }
    // The samples as floats in -1..1, made on each call (for tools and tests; the mixer reads pcm).
    std::vector<float> Floats() const;
    float Sample(std::size_t frame, int channel) const {     // channel is folded onto mono clips
        return kSampleScale *
               data_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channels_ == 1 ? 0 : channel)];
    }

    AudioClip(std::string name, const std::vector<float>& samples, int frequency, int channels);  // use Create

private:
    std::string name_;
    std::vector<std::int16_t> data_;
    int frequency_ = 48000;
    int channels_ = 1;
    std::size_t frames_ = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
