// The mixer driven from its own thread, as the sound card's callback drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/Mixer.h"

using namespace engine;

namespace {

// Despite the name this is a sine: it steps 0.05 radians a frame and peaks at 0.3, in one channel
// at 48000 samples a second.
std::shared_ptr<AudioClip> Ramp(std::size_t frames) {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    return AudioClip::Create("ramp", std::move(s), 48000, 1);
}

TEST(MixerTest, CommandsAndReportsCrossThreadsWhileRendering) {
    Mixer mixer(48000, 16);
    std::atomic<bool> stop{false};
    // Written by the device thread alone, so the separate load and store in its loop cannot lose a
    // larger value.
    std::atomic<float> loudest{0};
    std::thread device([&] {
        std::vector<float> buf(2 * 256);
        while (!stop) {
            mixer.Render(buf.data(), 256);
            for (float v : buf) loudest = std::max(loudest.load(), std::fabs(v));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // More voices than the mixer holds: old ones are stolen, every start ends exactly once.
    constexpr int kVoices = 40;
    // Voice numbers start at 1, so slot 0 stays unused and the vector needs one place more than
    // there are voices.
    std::vector<int> ended(kVoices + 1, 0);
    for (std::uint32_t v = 1; v <= kVoices; ++v) {
        MixerCommand c;
        c.voice = v;
        c.group = v % 4;
        // Each voice gets a clip of its own, from 2100 to 6000 frames long, so the count of
        // released clips can be compared with the count of voices.
        c.clip = Ramp(2000 + 100 * v);
        c.pitch = 1.5f;
        mixer.Send(std::move(c));
    }
    MixerCommand pitch;
    pitch.kind = MixerCommand::Kind::Params;
    pitch.group = 1;
    pitch.pitch = 3.0f;
    pitch.volume = 0.5f;
    mixer.Send(std::move(pitch));

    std::vector<VoiceReport> reports;
    std::vector<std::shared_ptr<AudioClip>> released;
    int total = 0;
    // A lost report then fails the count check below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (total < kVoices && std::chrono::steady_clock::now() < deadline) {
        // The checks rely on reports holding just this call's news, or an end would be counted
        // twice, while released keeps growing from call to call.
        mixer.TakeReports(reports, released);
        for (const VoiceReport& r : reports)
            if (r.ended) {
                ASSERT_GE(r.voice, 1u);
                ASSERT_LE(r.voice, static_cast<std::uint32_t>(kVoices));
                ++ended[r.voice];
                ++total;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag is the device loop's one way out, so it must be set before the join.
    stop = true;
    device.join();
    EXPECT_EQ(total, kVoices);
    for (int v = 1; v <= kVoices; ++v) EXPECT_EQ(ended[v], 1) << "voice " << v;
    EXPECT_EQ(released.size(), static_cast<std::size_t>(kVoices)) << "every clip comes back to this thread";
    EXPECT_GT(loudest.load(), 0.1f);
    // Sixteen voices peaking at 0.3 could add up to 4.8 at full volume, so staying under 0.9 shows
    // that the mix is being held down.
    EXPECT_LE(loudest.load(), 0.9f);
}


// Clips are held as 16-bit samples; what the mixer plays must stay within one step of the float
// sound it was made from, with out-of-range values clamped and halves rounded away from zero.
TEST(MixerTest, SixteenBitClipsPlayWithinOneStepOfTheirFloats) {
    struct Row {
        float in;
        std::int16_t stored;
    };
    // The scale is 32767: 0.5 gives 16383.5, which rounds away from zero to 16384, and -0.0001
    // gives about -3.28, stored as -3. NaN is stored as silence.
    const Row rows[] = {
        {1.0f, 32767},   {-1.0f, -32767}, {1.5f, 32767},      {-7.0f, -32767},  {0.5f, 16384}, {-0.5f, -16384},
        {1e-6f, 0},      {-1e-6f, 0},     {0.3333f, 10921},   {-0.0001f, -3},   {std::nanf(""), 0},
    };
    constexpr std::size_t kLead = 256, kHold = 64;  // the lead lets the start ramp settle
    constexpr float kVolume = 0.5f;                 // below the limiter's threshold, so it leaves the mix alone
    std::vector<float> mono(kLead, 0.0f), stereo(2 * kLead, 0.0f);
    for (const Row& r : rows)
        for (std::size_t k = 0; k < kHold; ++k) {
            mono.push_back(r.in);
            // The right channel carries the negated value, so swapped or blended channels would
            // fail the checks below.
            stereo.push_back(r.in);
            stereo.push_back(-r.in);
        }
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        auto clip = AudioClip::Create("steps", channels == 1 ? mono : stereo, 48000, channels);
        ASSERT_EQ(clip->samples(), kLead + kHold * std::size(rows));
        Mixer mixer(48000, 4);
        MixerCommand start;
        start.voice = 1;
        start.group = 1;
        start.clip = clip;
        start.volume = kVolume;
        mixer.Send(start);
        // The output is interleaved left and right even for a mono clip: 256 + 64 * 11 = 960
        // frames need 1920 floats.
        std::vector<float> out(2 * clip->samples());
        mixer.Render(out.data(), static_cast<int>(clip->samples()));
        const float step = AudioClip::kSampleScale;
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Row& r = rows[i];
            SCOPED_TRACE(r.in);
            // The middle of each hold, away from its neighbours' values: row 0 is read at 256 + 32
            // = frame 288, row 1 at frame 352.
            const std::size_t frame = kLead + i * kHold + kHold / 2;
            EXPECT_EQ(clip->pcm()[frame * static_cast<std::size_t>(channels)], r.stored);
            // NaN needs its own branch because std::clamp would hand it back unchanged.
            const float want = std::isfinite(r.in) ? std::clamp(r.in, -1.0f, 1.0f) : 0.0f;
            // Playing at half volume halves the rounding error too, so the tolerance shrinks with
            // it.
            EXPECT_NEAR(out[2 * frame], kVolume * want, kVolume * step);
            EXPECT_NEAR(out[2 * frame + 1], kVolume * (channels == 1 ? want : -want), kVolume * step);
        }
    }
}

}  // namespace
