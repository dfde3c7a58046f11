/*
 * Turns float samples into the 16-bit form a clip keeps, and back. Create and Silent both end in
 * the constructor, which checks the format, cuts the input to whole frames and passes each value
 * through Quantize. Floats undoes the scaling only, so it returns the rounded values.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

// NaN must be caught first: clamp lets it through, and converting it to an integer is undefined.
// 0.5 scales to 16383.5 and is stored as 16384.
std::int16_t AudioClip::Quantize(float v) {
    if (!std::isfinite(v)) return 0;
    const float c = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::round(c));  // halves go away from zero
}

AudioClip::AudioClip(std::string name, const std::vector<float>& samples, int frequency, int channels)
    : name_(std::move(name)), frequency_(frequency), channels_(channels) {
    const bool valid = frequency_ >= 1 && channels_ >= 1 && channels_ <= 2;
    if (!valid) {
        Log::Error("AudioClip '" + name_ + "': unsupported format (" + std::to_string(frequency_) + " Hz, " +
                   std::to_string(channels_) + " channels) — use 1 or 2 channels at a positive rate");
        frequency_ = 48000;
        channels_ = 1;
    }
    // Seven stereo samples make 3 frames, so 6 values are kept. A rejected format has 0 frames,
    // but its fallback rate keeps length() from dividing by zero.
    frames_ = valid ? samples.size() / static_cast<std::size_t>(channels_) : 0;
    // A partial last frame is dropped.
    data_.resize(frames_ * static_cast<std::size_t>(channels_));
    std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(data_.size()), data_.begin(), Quantize);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int frequency, int channels) {
    // The float buffer goes when this returns, so only the 16-bit copy outlives the making.
    return std::make_shared<AudioClip>(std::move(name), samples, frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, float seconds, int frequency) {
    if (frequency < 1) frequency = 48000;
    // A NaN length fails the comparison too and gives an empty clip.
    std::size_t n = seconds > 0 ? static_cast<std::size_t>(seconds * static_cast<float>(frequency)) : 0;
    return Create(std::move(name), std::vector<float>(n, 0.0f), frequency, 1);
}

std::vector<float> AudioClip::Floats() const {
    std::vector<float> out(data_.size());
    std::transform(data_.begin(), data_.end(), out.begin(), [](std::int16_t s) { return kSampleScale * s; });
    return out;
}

float AudioClip::length() const { return static_cast<float>(static_cast<double>(frames_) / frequency_); }

}  // namespace engine
