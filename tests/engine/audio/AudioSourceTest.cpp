// Playback as the game observes it on the headless device: timing by pitch, one-shots, loops,
// the global pause and silent volume.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A clip of a steady tone, so the output shows whether it sounds.
std::shared_ptr<AudioClip> Tone(float seconds, int rate = 48000, float level = 0.5f) {
    // The sample count is length times rate, so 1 s at 44100 Hz gives 44100 samples and still
    // lasts 1 s once resampled.
    std::vector<float> s(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
    // At 48000 Hz one 440 Hz cycle takes about 109 samples, so a 1/60 s frame of 800 samples holds
    // seven full cycles. Even a single measured frame therefore reaches the tone's peak at pitch
    // 1.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = level * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / static_cast<float>(rate));
    return AudioClip::Create("tone", std::move(s), rate, 1);
}

// Each test gets a freshly started headless audio system. The output tap folds what is mixed into
// blockPeak, and the tests move time on by running world frames, so they can check both the
// reported state and the actual sound.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSystem::Init(AudioBackend::Headless);
        AudioSystem::SetOutputTap([this](const float* st, int n) {
            // The buffer holds n stereo frames, so there are 2 * n samples to scan. The maximum is
            // kept across blocks until PeakOver clears it.
            for (int i = 0; i < 2 * n; ++i) blockPeak = std::max(blockPeak, std::fabs(st[i]));
        });
    }
    // Audio stops before the fixture's members are destroyed, since the tap writes to blockPeak
    // through this.
    void TearDown() override { AudioSystem::Shutdown(); }

    AudioSource* MakeSource(const char* name = "speaker") {
        auto* go = GameObject::Create(name);
        return go->AddComponent<AudioSource>();
    }
    // Peak of the output over the next n frames.
    float PeakOver(int frames) {
        // Without the reset, sound from before the call would count. The call also moves time on,
        // so its frames belong in every frame budget below.
        blockPeak = 0;
        world.Frames(frames);
        return blockPeak;
    }

    // Sixty frames make a second; the frame counts in these tests rely on it.
    testing_support::TestWorld world{60};
    float blockPeak = 0;
};

TEST_F(AudioSourceTest, OneSecondClipEndsAfterItsLengthDividedByPitch) {
    struct Case {
        float pitch;
        int clipRate;
        bool oneShot;
        double seconds;  // expected playing time
        // Last and defaulted, so that most cases can leave it out.
        float timeScale = 1;
    };
    const Case cases[] = {
        {1.0f, 48000, false, 1.0}, {2.0f, 48000, false, 0.5}, {0.5f, 48000, false, 2.0},
        {1.0f, 44100, false, 1.0},  // resampled from another rate
        {2.0f, 48000, true, 0.5},   // one-shots follow the source's pitch too
        {1.0f, 48000, false, 1.0, 0.25f},  // a slowed game does not slow its sounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.clipRate << " Hz" << (c.oneShot ? ", one-shot" : "") << ", time scale " << c.timeScale);
        AudioSource* src = MakeSource();
        src->SetPitch(c.pitch);
        Time::SetTimeScale(c.timeScale);
        if (c.oneShot) {
            src->PlayOneShot(Tone(1.0f, c.clipRate));
        } else {
            src->clip = Tone(1.0f, c.clipRate);
            src->Play();
        }
        EXPECT_TRUE(src->isPlaying());
        // Rounding keeps a tiny floating-point error from costing a frame: 0.5 s gives 30. The
        // checks at one frame before the end and at the end pin the length to a single frame.
        const int frames = static_cast<int>(std::lround(c.seconds * 60));
        world.Frames(frames - 1);
        EXPECT_TRUE(src->isPlaying()) << "stopped a frame early";
        if (!c.oneShot) {
            // time() counts seconds of the clip, not of the clock: at pitch 2, 29 frames read 29 /
            // 60 x 2 = 0.967. One-shots are left out because that source has no clip of its own to
            // report on.
            EXPECT_NEAR(src->time(), (frames - 1) / 60.0 * c.pitch, 1e-3);
        }
        world.Frame();
        EXPECT_FALSE(src->isPlaying());
        // The time scale is global and would carry over into the next case.
        Time::SetTimeScale(1);
        DestroyImmediate(src->gameObject());
    }
}

TEST_F(AudioSourceTest, PitchChangedWhilePlayingChangesTheRemainingTime) {
    AudioSource* src = MakeSource();
    src->clip = Tone(1.0f);
    src->Play();
    world.Frames(30);  // half the clip at pitch 1
    src->SetPitch(2.0f);
    // These frames use 14 / 60 x 2 = 0.467 s of the 0.5 s of clip left, so exactly one more frame
    // finishes it.
    world.Frames(14);
    EXPECT_TRUE(src->isPlaying());
    world.Frame();  // the other half at twice the speed: 15 frames
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, OneShotLayersWithoutInterruptingTheClip) {
    AudioSource* src = MakeSource();
    src->clip = Tone(1.0f);
    src->Play();
    world.Frames(12);
    src->PlayOneShot(Tone(0.1f), 0.3f);
    // The 0.1 s one-shot is over after 6 of these frames. The clip stands at 12 + 30 = 42 frames,
    // and the 18 below complete its 60.
    world.Frames(30);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 42 / 60.0, 1e-3) << "the main clip was restarted or held";
    world.Frames(18);
    EXPECT_FALSE(src->isPlaying()) << "the main clip should end on its own schedule";
}

TEST_F(AudioSourceTest, IsPlayingCoversOneShotsAndStopEndsThem) {
    AudioSource* src = MakeSource();
    src->PlayOneShot(Tone(0.5f));
    src->PlayOneShot(Tone(0.25f));
    EXPECT_TRUE(src->isPlaying());
    // After 20 frames the 0.25 s shot, 15 frames long, has ended and the 0.5 s one has 10 left.
    world.Frames(20);
    EXPECT_TRUE(src->isPlaying()) << "the longer one-shot still sounds";
    world.Frames(10);
    EXPECT_FALSE(src->isPlaying());

    src->PlayOneShot(Tone(0.5f));
    world.Frames(5);
    src->Stop();
    // The state changes at once, although the output still takes a moment to fade. The silence is
    // measured well inside the clip's 30 frames, so it comes from Stop and not from the clip
    // running out.
    EXPECT_FALSE(src->isPlaying());
    world.Frame();  // a few milliseconds of fade-out
    EXPECT_LT(PeakOver(3), 1e-4f) << "a stopped one-shot kept sounding";
}

TEST_F(AudioSourceTest, LoopKeepsPlayingUntilStopped) {
    AudioSource* src = MakeSource();
    src->clip = Tone(0.5f);
    src->loop = true;
    src->Play();
    // That is 300 frames, ten passes of the 30-frame clip, while time() stays within a single
    // pass.
    world.Frames(5 * 60);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_LT(src->time(), 0.5f);
    EXPECT_GT(PeakOver(2), 0.1f);
    src->loop = false;  // finishes the current pass, then ends
    // A pass is 30 frames long, so 31 are enough wherever in the pass the loop was switched off.
    world.Frames(31);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, GlobalPauseHoldsEverySoundWhereItWas) {
    AudioSource* music = MakeSource("music");
    music->clip = Tone(2.0f);
    music->loop = true;
    music->Play();
    AudioSource* fx = MakeSource("fx");
    fx->clip = Tone(1.0f);
    fx->Play();
    world.Frames(30);
    const float musicAt = music->time(), fxAt = fx->time();

    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    world.Frames(2);  // the fade into the hold
    EXPECT_LT(PeakOver(120), 1e-4f) << "sound while paused";
    // Under the global pause a source still reads as playing, unlike after its own Pause().
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(fx->isPlaying()) << "a 1 s clip must not run out during a 2 s pause";
    EXPECT_NEAR(music->time(), musicAt, 1e-3);
    EXPECT_NEAR(fx->time(), fxAt, 1e-3);

    fx->PlayOneShot(Tone(0.1f));  // started under the pause: waits too
    world.Frames(30);
    EXPECT_TRUE(fx->isPlaying());

    AudioListener::SetPause(false);
    EXPECT_GT(PeakOver(2), 0.1f);
    // With the two frames measured above, 29 of the 30 remaining frames have now run, so the next
    // one ends the clip. The 6-frame one-shot is long finished and cannot keep fx playing.
    world.Frames(27);
    EXPECT_TRUE(fx->isPlaying());
    world.Frames(1);
    EXPECT_FALSE(fx->isPlaying()) << "resumed where it was: 30 frames were left";
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, SourcePauseReadsNotPlayingAndResumesWhereItWas) {
    AudioSource* src = MakeSource();
    src->clip = Tone(1.0f);
    src->Play();
    world.Frames(30);
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    // The hold is twice the clip's length, so a position that kept moving would have run off the
    // end.
    world.Frames(120);
    EXPECT_NEAR(src->time(), 0.5f, 1e-3);
    src->UnPause();
    EXPECT_TRUE(src->isPlaying());
    world.Frames(29);
    EXPECT_TRUE(src->isPlaying());
    world.Frame();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, VolumeZeroPlaysSilentlyForTheFullLength) {
    AudioSource* src = MakeSource();
    src->clip = Tone(1.0f);
    src->SetVolume(0);
    src->Play();
    // Measuring also plays 59 of the clip's 60 frames, which leaves exactly one for the end check.
    EXPECT_LT(PeakOver(59), 1e-4f);
    EXPECT_TRUE(src->isPlaying());
    world.Frame();
    EXPECT_FALSE(src->isPlaying());

    src->Play();  // a volume tween back up is heard at once
    world.Frames(10);
    src->SetVolume(1);
    EXPECT_GT(PeakOver(2), 0.3f);

    AudioListener::SetVolume(0);  // the master volume silences everything the same way
    // One frame passes unmeasured, so the change of volume itself does not count towards the peak.
    world.Frame();
    EXPECT_LT(PeakOver(2), 1e-4f);
    EXPECT_TRUE(src->isPlaying());
    AudioListener::SetVolume(0.5f);
    float half = PeakOver(2);
    // The tone's 0.5 level times the master volume of 0.5 gives 0.25, the middle of the accepted
    // range.
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.3f);
}

TEST_F(AudioSourceTest, PlayRestartsAndMisuseIsLoggedNotFatal) {
    AudioSource* src = MakeSource();
    {
        LogCapture log;
        src->Play();
        EXPECT_FALSE(src->isPlaying());
        src->PlayOneShot(nullptr);
        EXPECT_TRUE(log.Contains("without a clip"));
    }
    src->clip = Tone(1.0f);
    src->Play();
    world.Frames(40);
    src->Play();
    // Eighty frames have run since the first Play(), more than the 60-frame clip, so a source that
    // had not started over would be silent by now.
    world.Frames(40);
    EXPECT_TRUE(src->isPlaying()) << "Play() should start over";
    EXPECT_NEAR(src->time(), 40 / 60.0, 1e-3);

    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    world.Frame();
    EXPECT_LT(PeakOver(3), 1e-4f);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheObjectIsBuilt) {
    Template t{"jingle", [this](GameObject& root) {
                   auto* s = root.AddComponent<AudioSource>();
                   // The builder sets the clip and the flag after AddComponent returns, so the
                   // start has to wait until the builder is done. The check below runs before any
                   // frame.
                   s->clip = Tone(0.5f);
                   s->playOnAwake = true;
               }};
    GameObject* go = GameObject::Instantiate(t);
    EXPECT_TRUE(go->GetComponent<AudioSource>()->isPlaying());
    DestroyImmediate(go);
    EXPECT_LT(PeakOver(3), 1e-4f) << "a destroyed source kept sounding";
}

// This test stands outside the fixture because it chooses its own backend, and so it must also
// shut the system down itself.
TEST(AudioSystemTest, NoRealDeviceFallsBackToTheSilentDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::TestWorld world;
    LogCapture log;
    // The driver variable has to be set before this call. SDL is asked for, but the backend then
    // reads Headless, which shows the fallback was taken.
    AudioSystem::Init(AudioBackend::Sdl);
    EXPECT_TRUE(AudioSystem::initialized());
    EXPECT_EQ(AudioSystem::backend(), AudioBackend::Headless);
    EXPECT_TRUE(log.Contains("playing silently"));
    // And it keeps time like the headless device.
    auto* src = GameObject::Create("speaker")->AddComponent<AudioSource>();
    src->clip = Tone(0.5f);
    src->Play();
    world.Frames(29);
    EXPECT_TRUE(src->isPlaying());
    world.Frame();
    EXPECT_FALSE(src->isPlaying());
    AudioSystem::Shutdown();
}

TEST_F(AudioSourceTest, LoudOverlapIsLimited) {
    std::vector<AudioSource*> many;
    // Twelve equal tones started together line up peak on peak and would add up to 12 x 0.8 = 9.6.
    // The lower bound below makes sure that limiting does not simply mute them.
    for (int i = 0; i < 12; ++i) {
        AudioSource* s = MakeSource();
        s->PlayOneShot(Tone(0.5f, 48000, 0.8f));
        many.push_back(s);
    }
    float peak = PeakOver(10);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 0.9f);
}

}  // namespace
