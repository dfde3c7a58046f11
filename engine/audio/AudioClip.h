// An audio clip: immutable float samples shared by sources and the mixer.
// Clips are held by std::shared_ptr; once made they never change, so the mixer thread may read
// them while the game thread holds them too.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // --- Creation ---
    // `samples` are interleaved frames (channels values per frame), nominally in -1..1.
    // A frequency below 1 or a channel count outside 1..2 yields an empty clip (logged).
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int frequency,
                                             int channels = 1);
    // A clip of silence, `seconds` long (mono).
    static std::shared_ptr<AudioClip> Silent(std::string name, float seconds, int frequency = 48000);

    // --- Reading ---
    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }            // sample frames per second
    int channels() const { return channels_; }              // 1 (mono) or 2 (interleaved stereo)
    std::size_t samples() const { return frames_; }         // length in sample frames
    float length() const;                                   // seconds at pitch 1
    const std::vector<float>& data() const { return data_; }  // interleaved, frames × channels
    float Sample(std::size_t frame, int channel) const {     // channel is folded onto mono clips
        return data_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channels_ == 1 ? 0 : channel)];
    }

    AudioClip(std::string name, std::vector<float> samples, int frequency, int channels);  // use Create

private:
    std::string name_;
    std::vector<float> data_;
    int frequency_ = 48000;
    int channels_ = 1;
    std::size_t frames_ = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
