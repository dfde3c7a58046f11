// Mixer voices and limiter. See Mixer.h for the threading rules.
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// At 48000 Hz this is 192 frames, so a gain moves by 1/192 per frame.
constexpr float kRampSeconds = 0.004f;       // short enough to keep taps crisp, long enough to never click
constexpr double kEndEpsilon = 1e-4;         // frames; absorbs rounding of non-integer steps
constexpr float kLimiterReleaseSeconds = 0.25f;

// Leaves samples up to the threshold unchanged and bends the rest towards the ceiling with tanh,
// which joins at the threshold without a jump. With 0.7 and 0.9, an input of 0.8 gives 0.7 + 0.2 ×
// tanh(0.5), about 0.792. The ceiling must lie above the threshold, as their difference is a
// divisor.
float SoftKnee(float x, float threshold, float ceiling) {
    float a = std::fabs(x);
    if (a <= threshold) return x;
    float room = ceiling - threshold;
    float y = threshold + room * std::tanh((a - threshold) / room);
    return x < 0 ? -y : y;
}
}  // namespace

// --- Limiter ---

Limiter::Limiter(int sampleRate, float threshold, float ceiling)
    : threshold_(threshold), ceiling_(ceiling),
      release_(std::exp(-1.0f / (kLimiterReleaseSeconds * static_cast<float>(sampleRate > 0 ? sampleRate : 48000)))) {}

// Works in place, and the envelope carries over between calls, so block size does not affect the
// result. With the default 0.7 and 0.9 the limit is 0.8: a peak of 1.6 gets a gain of 0.5, reaches
// 0.8 and leaves the knee at about 0.792.
void Limiter::Process(float* stereo, int frames) {
    // The follower targets `limit`: peaks above it are scaled back to it, and the soft knee
    // between threshold and ceiling rounds off whatever the follower lets through.
    const float limit = threshold_ + 0.5f * (ceiling_ - threshold_);
    for (int i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        // Has to come before the follower: an infinite peak would never decay from the envelope
        // and would mute everything after it.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        float peak = std::max(std::fabs(l), std::fabs(r));
        // Rises to a new peak at once and otherwise decays, falling to about 37% in a quarter of a
        // second. Both channels share the gain, which preserves the stereo balance.
        envelope_ = std::max(peak, envelope_ * release_);
        float g = envelope_ > limit ? limit / envelope_ : 1.0f;
        l = SoftKnee(l * g, threshold_, ceiling_);
        r = SoftKnee(r * g, threshold_, ceiling_);
    }
}

// --- Mixer ---

Mixer::Mixer(int sampleRate, int maxVoices)
    : rate_(sampleRate > 0 ? sampleRate : 48000),
      maxVoices_(static_cast<std::size_t>(std::max(1, maxVoices))),
      rampStep_(1.0f / (kRampSeconds * static_cast<float>(rate_))),
      limiter_(rate_) {
    // Reserved up front to spare the output thread from allocating under ordinary load. Inbox and
    // work list trade buffers at each swap, so both need the room.
    voices_.reserve(maxVoices_);
    inbox_.reserve(256);
    work_.reserve(256);
    ended_.reserve(maxVoices_ * 2);
    positions_.reserve(maxVoices_);
    released_.reserve(maxVoices_ * 2);
    outReports_.reserve(maxVoices_ * 3);
    outReleased_.reserve(maxVoices_ * 2);
}

// Commands take effect in sending order, at the next Render that gets the lock.
void Mixer::Send(MixerCommand c) {
    std::lock_guard lock(inMutex_);
    inbox_.push_back(std::move(c));
}

// Replaces the contents of `reports` but appends to `released`. The swap hands the caller's
// emptied buffer back for reuse, and the live count is copied under the lock so that activeVoices
// can read it without one.
void Mixer::TakeReports(std::vector<VoiceReport>& reports, std::vector<std::shared_ptr<AudioClip>>& released) {
    reports.clear();
    std::lock_guard lock(outMutex_);
    reports.swap(outReports_);
    for (auto& c : outReleased_) released.push_back(std::move(c));
    outReleased_.clear();
    reportedVoices_ = liveCount_;
}

// Fills the gap with the last voice, so a caller walking the list must look at the same index
// again, and list order says nothing about age. The position is read before the clip is moved
// away; the clip goes to the released list so that it is not freed on this thread.
void Mixer::Remove(std::size_t index, bool report) {
    Voice& v = voices_[index];
    if (report) ended_.push_back({v.id, v.pos / v.clip->frequency(), true});
    released_.push_back(std::move(v.clip));
    voices_[index] = std::move(voices_.back());
    voices_.pop_back();
}

void Mixer::Apply(MixerCommand& c) {
    using K = MixerCommand::Kind;
    switch (c.kind) {
        case K::Start: {
            // Reported as ended at once, so the source does not wait for a sound that never plays.
            // It also means that voices in the list have a clip with at least one frame.
            if (!c.clip || c.clip->samples() == 0) {
                ended_.push_back({c.voice, 0, true});
                if (c.clip) released_.push_back(std::move(c.clip));
                return;
            }
            if (voices_.size() >= maxVoices_) {
                // Steal the oldest sound that will end by itself; loops (music) go last.
                std::size_t victim = 0;
                bool found = false;
                for (std::size_t i = 0; i < voices_.size(); ++i) {
                    const Voice& v = voices_[i];
                    // With a loop of age 0 and one-shots of ages 1 and 2, the first one-shot
                    // displaces the loop as victim and the second is newer, so age 1 is removed.
                    if (!found || (voices_[victim].loop && !v.loop) ||
                        (voices_[victim].loop == v.loop && v.age < voices_[victim].age)) {
                        victim = i;
                        found = true;
                    }
                }
                Remove(victim, true);
            }
            Voice v;
            v.id = c.voice;
            v.group = c.group;
            v.clip = std::move(c.clip);
            v.scale = c.scale;
            v.volume = c.volume * c.scale;
            v.pitch = c.pitch;
            v.loop = c.loop;
            v.paused = c.flag;
            v.age = nextAge_++;
            // Starts already held, since there is no sound to fade out. Its gain is 0, so it ramps
            // in when released.
            if (v.paused || globalPause_) {
                v.frozen = true;
                v.holdPos = 0;
            }
            voices_.push_back(std::move(v));
            return;
        }
        // The ending is reported now, while the fade is still to come, and the `stopping` check
        // keeps a repeated stop from reporting it again.
        case K::Stop:
            for (auto& v : voices_)
                if (v.id == c.voice && !v.stopping) {
                    v.stopping = true;
                    ended_.push_back({v.id, v.pos / v.clip->frequency(), true});
                }
            return;
        case K::StopGroup:
            for (auto& v : voices_)
                if (v.group == c.group && !v.stopping) {
                    v.stopping = true;
                    ended_.push_back({v.id, v.pos / v.clip->frequency(), true});
                }
            return;
        case K::Params:
            for (auto& v : voices_) {
                if (v.group != c.group) continue;
                // The voice's own scale is applied again: group volume 0.5 with scale 0.8 gives
                // 0.4. Loop goes to the main voice alone, so one-shots in the group do not start
                // looping.
                v.volume = c.volume * v.scale;
                v.pitch = c.pitch;
                if (c.voice != 0 && v.id == c.voice) v.loop = c.loop;
            }
            return;
        // Sets the flag only; Render notices the change and runs the fade or the resume.
        case K::PauseGroup:
            for (auto& v : voices_)
                if (v.group == c.group) v.paused = c.flag;
            return;
        case K::Seek:
            for (auto& v : voices_)
                if (v.id == c.voice) {
                    double frames = static_cast<double>(v.clip->samples());
                    // Seconds become clip frames, kept on a real frame: 10 s into a 44100-frame
                    // clip lands on 44099.
                    double p = std::clamp(c.seconds * v.clip->frequency(), 0.0, std::max(0.0, frames - 1));
                    // Render copies `holdPos` back into `pos` when a hold's fade completes and
                    // when a frozen voice resumes, so a seek written to `pos` would be overwritten
                    // there.
                    if (v.frozen || v.holding) v.holdPos = p;
                    else v.pos = p;
                }
            return;
        case K::GlobalPause:
            globalPause_ = c.flag;
            return;
        case K::Master:
            // Sets the target; Render moves `masterGain_` towards it in small steps.
            master_ = std::clamp(c.volume, 0.0f, 1.0f);
            return;
    }
}

void Mixer::Render(float* stereo, int frames) {
    // If the game thread has the lock, its commands wait for the next buffer. The commands are
    // applied after unlocking, so Send is blocked no longer than the swap.
    if (inMutex_.try_lock()) {
        work_.swap(inbox_);
        inMutex_.unlock();
        for (auto& c : work_) Apply(c);
        work_.clear();
    }

    // Voices add themselves to the buffer, so it must start at zero.
    std::fill(stereo, stereo + 2 * static_cast<std::ptrdiff_t>(std::max(0, frames)), 0.0f);
    // The index advances only for voices that stay; after a Remove the same slot holds another
    // voice.
    for (std::size_t vi = 0; vi < voices_.size();) {
        Voice& v = voices_[vi];
        // Stopping overrides a pause. A frozen voice that is stopped thaws with gain 0 and is
        // removed on the first frame rendered.
        const bool hold = (v.paused || globalPause_) && !v.stopping;
        // The fade plays a few milliseconds past this point, so the position is saved for resuming
        // where the pause began.
        if (hold && !v.frozen && !v.holding) {
            v.holding = true;
            v.holdPos = v.pos;
        }
        if (!hold && (v.frozen || v.holding)) {
            // A frozen voice restarts from the saved position and ramps up from silence. One that
            // is still fading just turns its ramp around, without a jump in position.
            if (v.frozen) {
                v.pos = v.holdPos;
                v.gain = 0;
            }
            v.frozen = v.holding = false;
        }
        if (v.frozen) {
            ++vi;
            continue;
        }
        const AudioClip& clip = *v.clip;
        const double len = static_cast<double>(clip.samples());
        // Clip frames per output frame: a 24000 Hz clip at 48000 Hz output advances 0.5, or 1 at
        // pitch 2. A negative pitch counts as 0, which keeps the voice in place.
        const double step = static_cast<double>(clip.frequency()) / rate_ * std::max(0.0f, v.pitch);
        const float target = (v.holding || v.stopping) ? 0.0f : v.volume;
        const int ch = clip.channels();
        const std::int16_t* data = clip.pcm().data();
        bool ended = false, faded = false;
        for (int i = 0; i < frames; ++i) {
            if (v.gain < target) v.gain = std::min(target, v.gain + rampStep_);
            else if (v.gain > target) v.gain = std::max(target, v.gain - rampStep_);
            if ((v.holding || v.stopping) && v.gain <= 0) {
                faded = true;
                break;
            }
            std::size_t i0 = static_cast<std::size_t>(v.pos);
            float frac = static_cast<float>(v.pos - static_cast<double>(i0));
            std::size_t i1 = i0 + 1;
            bool haveNext = true;
            // After the last frame, a loop blends into frame 0 and other clips blend into silence.
            if (i1 >= clip.samples()) {
                if (v.loop) i1 = 0;
                else haveNext = false;
            }
            // Interpolated in 16-bit steps; the step size rides on the gain, one multiply for both.
            float l, r;
            if (ch == 1) {
                float a = data[i0], b = haveNext ? data[i1] : 0.0f;
                l = r = a + (b - a) * frac;
            } else {
                float al = data[2 * i0], ar = data[2 * i0 + 1];
                float bl = haveNext ? data[2 * i1] : 0.0f, br = haveNext ? data[2 * i1 + 1] : 0.0f;
                l = al + (bl - al) * frac;
                r = ar + (br - ar) * frac;
            }
            const float g = v.gain * AudioClip::kSampleScale;
            stereo[2 * i] += l * g;
            stereo[2 * i + 1] += r * g;
            v.pos += step;
            if (v.pos >= len - kEndEpsilon) {
                if (v.loop && len > 0) {
                    // The remainder keeps the fraction, so loops stay in time: position 100.25 in
                    // a 100-frame clip becomes 0.25. It also copes with steps longer than the
                    // clip. A position within the epsilon of the end is unchanged by fmod and goes
                    // to 0.
                    v.pos = std::fmod(v.pos, len);
                    if (v.pos >= len - kEndEpsilon) v.pos = 0;
                } else {
                    ended = true;
                    break;
                }
            }
        }
        if (v.stopping && (faded || ended)) {
            Remove(vi, false);  // its ending was reported when it was stopped
            continue;
        }
        // The fade is done: the voice is rewound to where the hold began and skipped until
        // released.
        if (faded && v.holding) {
            v.holding = false;
            v.frozen = true;
            v.pos = v.holdPos;
            ++vi;
            continue;
        }
        if (ended) {
            if (v.holding) {
                // The clip ran out while fading into a hold: keep it held where the hold began.
                v.holding = false;
                v.frozen = true;
                v.pos = v.holdPos;
                v.gain = 0;
                ++vi;
                continue;
            }
            // Drops any overshoot, so the reported time is the clip's exact length.
            v.pos = len;
            Remove(vi, true);
            continue;
        }
        ++vi;
    }

    // Skipped only when the gain has settled at 1; a steady 0.5 still has to be multiplied in.
    if (master_ != masterGain_ || master_ != 1.0f) {
        for (int i = 0; i < frames; ++i) {
            if (masterGain_ < master_) masterGain_ = std::min(master_, masterGain_ + rampStep_);
            else if (masterGain_ > master_) masterGain_ = std::max(master_, masterGain_ - rampStep_);
            stereo[2 * i] *= masterGain_;
            stereo[2 * i + 1] *= masterGain_;
        }
    }
    // Runs after the master gain, so the ceiling applies to the final output.
    limiter_.Process(stereo, frames);
    Publish();
}

void Mixer::Publish() {
    positions_.clear();
    for (const auto& v : voices_) {
        // Its ending is already reported, so a fading voice is left out of both the positions and
        // the live count.
        if (v.stopping) continue;
        // Reports the saved position during a hold, so the visible time does not run on through
        // the fade.
        double p = (v.frozen || v.holding) ? v.holdPos : v.pos;
        positions_.push_back({v.id, p / v.clip->frequency(), false});
    }
    if (!outMutex_.try_lock()) return;  // next buffer publishes; endings wait in ended_
    // Positions are a snapshot: the newest replaces any not yet taken.
    std::erase_if(outReports_, [](const VoiceReport& r) { return !r.ended; });
    // Endings not yet taken stay in the shared list across buffers, unlike positions, because
    // losing one would leave its source marked as playing.
    outReports_.insert(outReports_.end(), ended_.begin(), ended_.end());
    outReports_.insert(outReports_.end(), positions_.begin(), positions_.end());
    for (auto& c : released_) outReleased_.push_back(std::move(c));
    liveCount_ = static_cast<int>(positions_.size());
    outMutex_.unlock();
    // Reached only after a successful hand-over. Both lists belong to the mixer, so they can be
    // cleared outside the lock.
    ended_.clear();
    released_.clear();
}

}  // namespace engine
