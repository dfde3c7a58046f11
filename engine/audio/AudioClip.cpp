#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int frequency, int channels)
    : name_(std::move(name)), data_(std::move(samples)), frequency_(frequency), channels_(channels) {
    if (frequency_ < 1 || channels_ < 1 || channels_ > 2) {
        Log::Error("AudioClip '" + name_ + "': unsupported format (" + std::to_string(frequency_) + " Hz, " +
                   std::to_string(channels_) + " channels) — use 1 or 2 channels at a positive rate");
        data_.clear();
        frequency_ = 48000;
        channels_ = 1;
    }
    frames_ = data_.size() / static_cast<std::size_t>(channels_);
    data_.resize(frames_ * static_cast<std::size_t>(channels_));  // drop a partial last frame
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int frequency, int channels) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, float seconds, int frequency) {
    if (frequency < 1) frequency = 48000;
    std::size_t n = seconds > 0 ? static_cast<std::size_t>(seconds * static_cast<float>(frequency)) : 0;
    return Create(std::move(name), std::vector<float>(n, 0.0f), frequency, 1);
}

float AudioClip::length() const { return static_cast<float>(static_cast<double>(frames_) / frequency_); }

}  // namespace engine
