// The synthesised sounds: level limits of every shipped recipe, the seamless music loop, the
// species roars, and what bad recipes and names do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

struct Levels {
    float peak = 0;
    float rms = 0;        // over the whole clip
    float loudness = 0;   // loudest 50 ms window's RMS: what the ear calls loud for a short effect
};

// Takes the peak and the sum of squares in one pass, then slides a window over the samples for the
// loudness. An empty clip measures as all zeros.
Levels Measure(const std::vector<float>& d, int rate) {
    Levels l;
    double sum = 0;
    for (float v : d) {
        l.peak = std::max(l.peak, std::fabs(v));
        // Summed in double, since a float total would lose small squares over a clip of many
        // thousand samples.
        sum += static_cast<double>(v) * v;
    }
    // Must come before the divisions and the window loop: with no samples the window and its step
    // would both be 0 and the loop would not end.
    if (d.empty()) return l;
    l.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(d.size())));
    // A twentieth of a second, 2400 samples at a rate of 48000. A clip shorter than that is
    // measured as one window of its own length.
    const std::size_t w = std::min(d.size(), static_cast<std::size_t>(rate / 20));
    // Windows overlap by half, so a burst that straddles the edge of one falls more fully inside
    // the next. 6000 samples at 48000 give windows starting at 0, 1200, 2400 and 3600.
    for (std::size_t i = 0; i + w <= d.size(); i += w / 2) {
        double s = 0;
        for (std::size_t k = 0; k < w; ++k) s += static_cast<double>(d[i + k]) * d[i + k];
        l.loudness = std::max(l.loudness, static_cast<float>(std::sqrt(s / static_cast<double>(w))));
    }
    return l;
}

// Sorts its own copy, so the caller's order is kept. The input must not be empty, as size() - 1
// would wrap around.
float Percentile(std::vector<float> v, double p) {
    std::sort(v.begin(), v.end());
    // The rank is cut down to a whole index, with no blending: the median of 18 values is 0.5 * 17
    // = 8.5, so index 8, the lower of the middle two.
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Zero crossings per second: a rough pitch for comparing roars.
float CrossingRate(const AudioClip& c) {
    int n = 0;
    const auto& d = c.Floats();
    // Adds 1 where the sign changes between neighbours. Zero counts as positive, so a stretch of
    // silence adds nothing, and a plain tone scores about twice its frequency.
    for (std::size_t i = 1; i < d.size(); ++i) n += (d[i - 1] < 0) != (d[i] < 0);
    return static_cast<float>(n) / c.length();
}

// Names come from the assets themselves, so a newly added recipe is measured without a change to
// the tests.
std::vector<std::string> ShippedSounds() {
    std::vector<std::string> names;
    for (const TextAsset& t : Resources::LoadAll("sounds")) names.push_back(t.name);
    return names;
}

class SynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetContentRoot(testing_support::TestWorld::ContentDir());
        // Load shares clips through a cache; emptying it makes each test render its own instead of
        // getting one from an earlier test.
        Synth::ClearCache();
    }
};

TEST_F(SynthTest, EveryShippedRecipeRendersWithinTheLevelLimits) {
    const std::vector<std::string> names = ShippedSounds();
    for (const char* needed : {"pop", "click", "whoosh", "dig_scrape", "chime", "boing", "cheer_1", "cheer_2", "cheer_3",
                               "bone_pop", "backpack", "splash_jingle", "music_theme", "roar_small", "roar_medium",
                               "roar_big", "confetti", "sparkle"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed << ".json is missing";

    std::vector<float> effectLoudness;
    float musicRms = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A fresh capture for each sound, so a message is blamed on the right recipe.
        LogCapture log;
        auto clip = Synth::Load(name);
        // A rejected recipe still yields a clip, a silent one, so the log is what tells a
        // rejection from a sound that is merely quiet.
        EXPECT_FALSE(log.Contains("Synth:")) << "the recipe was rejected";
        ASSERT_GT(clip->samples(), 0u);
        Levels l = Measure(clip->Floats(), clip->frequency());
        EXPECT_LE(l.peak, 0.8f) << "too close to full scale";
        // Music is judged by its RMS over the whole clip. It skips the effect checks: it runs
        // longer than 4 seconds, and a loop need not begin or end in silence.
        if (name == "music_theme") {
            musicRms = l.rms;
            EXPECT_GE(clip->length(), 8.0f);
            continue;
        }
        effectLoudness.push_back(l.loudness);
        EXPECT_GE(l.peak, 0.2f) << "too quiet to hear";
        EXPECT_LE(clip->length(), 4.0f) << "an effect should be short";
        // No click at either end: effects start and land on silence.
        EXPECT_LT(std::fabs(clip->Floats().front()), 1e-3f);
        EXPECT_LT(std::fabs(clip->Floats().back()), 1e-3f);
    }
    ASSERT_FALSE(effectLoudness.empty());
    // The median, so one very loud or very soft effect does not shift the yardstick. If it were
    // 0.2, the music's RMS would have to lie between 0.04 and 0.1.
    const float typical = Percentile(effectLoudness, 0.5);
    EXPECT_GT(musicRms, typical * 0.2f) << "music too quiet against the effects";
    EXPECT_LT(musicRms, typical * 0.5f) << "music should sit at about a third of the effects' loudness";
}

TEST_F(SynthTest, MusicLoopsWithoutASeam) {
    auto clip = Synth::Load("music_theme");
    const auto& d = clip->Floats();
    ASSERT_GT(d.size(), 1000u);
    // Across the seam the waveform must look like any other pair of samples: its step and its
    // bend no larger than the clip's own near-largest ones.
    std::vector<float> step, bend;
    // Starts at 2 because the bend, a second difference, needs two earlier samples.
    for (std::size_t i = 2; i < d.size(); ++i) {
        step.push_back(std::fabs(d[i] - d[i - 1]));
        bend.push_back(std::fabs(d[i] - 2 * d[i - 1] + d[i - 2]));
    }
    const std::size_t n = d.size();
    const float seamStep = std::fabs(d[0] - d[n - 1]);
    // The same second difference as in the loop, taken over the last two samples and the first
    // one, which follows them when the clip repeats.
    const float seamBend = std::fabs(d[0] - 2 * d[n - 1] + d[n - 2]);
    // The 99.9th percentile stands in for the maximum, so a handful of extreme samples cannot
    // loosen the limit.
    EXPECT_LE(seamStep, Percentile(step, 0.999));
    EXPECT_LE(seamBend, 0.5f * Percentile(bend, 0.999));
    // The loop is a whole number of beats (96 per minute), so the beat carries on across it.
    const double beats = clip->length() * 96.0 / 60.0;
    // A beat lasts 0.625 seconds, so this tolerance allows the loop to be off by about 0.6
    // milliseconds.
    EXPECT_NEAR(beats, std::round(beats), 1e-3);
}

TEST_F(SynthTest, BiggerDinosaursRoarLowerAndLonger) {
    auto small = Synth::Load("roar_small"), medium = Synth::Load("roar_medium"), big = Synth::Load("roar_big");
    // The smaller roar must cross zero at least 15 percent more often, a gap too wide to come from
    // chance differences in the waveform.
    EXPECT_GT(CrossingRate(*small), CrossingRate(*medium) * 1.15f);
    EXPECT_GT(CrossingRate(*medium), CrossingRate(*big) * 1.15f);
    EXPECT_LT(small->length(), medium->length());
    EXPECT_LT(medium->length(), big->length());

    // An inline recipe (as a species file carries it) with only a size differs by size too.
    auto a = Synth::FromRecipeJson(R"({"kind": "roar", "size": 0.0})");
    auto b = Synth::FromRecipeJson(R"({"kind": "roar", "size": 1.0})");
    EXPECT_GT(CrossingRate(*a), CrossingRate(*b) * 1.3f);
}

TEST_F(SynthTest, RecipesAreDeterministicAndSeedsVaryNoise) {
    auto a = Synth::FromRecipeJson(R"({"kind": "scrape", "seed": 4})");
    auto b = Synth::FromRecipeJson(R"({"kind": "scrape", "seed": 4})");
    auto c = Synth::FromRecipeJson(R"({"kind": "scrape", "seed": 5})");
    EXPECT_EQ(a->pcm(), b->pcm());
    EXPECT_NE(a->pcm(), c->pcm());
}

TEST_F(SynthTest, BadRecipesAreLoggedAndGiveAShortSilence) {
    // The rows fail at different depths: text that does not parse, an array where an object
    // belongs, a missing or unknown kind, wrong types, and bad names inside notes or syllables.
    // The last wraps a pop in four levels of layers.
    const char* bad[] = {
        "not json",
        R"([1, 2])",
        R"({"duration": 1})",
        R"({"kind": "kazoo"})",
        R"({"kind": "pop", "duration": "long"})",
        R"({"kind": "jingle", "notes": [["H4", 0, 1]]})",
        R"({"kind": "jingle", "notes": [["C4", "soon", 1]]})",
        R"({"kind": "chime", "instrument": "tuba"})",
        R"({"kind": "chirp", "syllables": [{"vowel": "y"}]})",
        R"({"kind": "music", "tempo": 20, "bars": 64, "parts": [{"notes": []}]})",
        R"({"kind": "layers", "layers": [{"kind": "layers", "layers": [{"kind": "layers", "layers": [{"kind": "layers", "layers": [{"kind": "pop"}]}]}]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        LogCapture log;
        auto clip = Synth::FromRecipeJson(text, "broken");
        // Even a failed recipe must give a clip, so that a caller can play the result without a
        // null check.
        ASSERT_TRUE(clip);
        EXPECT_TRUE(log.Contains("Synth: sound 'broken'"));
        EXPECT_LE(clip->length(), 0.2f);
        EXPECT_EQ(Measure(clip->Floats(), clip->frequency()).peak, 0.0f);
    }
    // Huge values are kept in range rather than allocating minutes of audio.
    auto longPop = Synth::FromRecipeJson(R"({"kind": "pop", "duration": 1e9})");
    EXPECT_LE(longPop->length(), 30.0f);
}

TEST_F(SynthTest, LoadCachesAndUnknownNamesGiveSilence) {
    auto first = Synth::Load("pop");
    // Compares pointers: the second load must return the same object, not an equal copy.
    EXPECT_EQ(Synth::Load("pop"), first) << "loads should share one clip";
    for (const char* name : {"no_such_sound", "../species/x", ""}) {
        SCOPED_TRACE(name);
        LogCapture log;
        auto clip = Synth::Load(name);
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->samples(), 0u);
        EXPECT_EQ(Measure(clip->Floats(), clip->frequency()).peak, 0.0f);
        EXPECT_EQ(log.Count("Synth:"), 1);
    }
}

TEST_F(SynthTest, ConcurrentLoadsFromWorkersShareOneClip) {
    // Sized up front so that each thread writes to a slot of its own and the vector does not move.
    // Even slots load the chime, odd ones the big roar.
    std::vector<std::shared_ptr<AudioClip>> got(8);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < got.size(); ++i)
        workers.emplace_back([&got, i] { got[i] = Synth::Load(i % 2 ? "roar_big" : "chime"); });
    for (auto& w : workers) w.join();
    // Each slot is compared with the first of its kind: 2, 4 and 6 with slot 0, and 3, 5 and 7
    // with slot 1.
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i], got[i % 2]);
    EXPECT_NE(got[0], got[1]);
}

TEST_F(SynthTest, RenderedWavKeepsTheLevels) {
    testing_support::TempDir dir;
    for (const char* name : {"chime", "roar_big", "music_theme"}) {
        SCOPED_TRACE(name);
        auto clip = Synth::Load(name);
        const std::string path = dir / (std::string(name) + ".wav");
        ASSERT_TRUE(SaveWav(*clip, path));
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A 44-byte header, then two bytes per sample. This holds for mono clips, as samples()
        // counts frames and not channels.
        ASSERT_EQ(bytes.size(), 44 + clip->samples() * 2);
        ASSERT_EQ(std::string(bytes.data(), 4), "RIFF");
        ASSERT_EQ(std::string(bytes.data() + 36, 4), "data");
        std::uint32_t rate = 0;
        // The rate is stored at offset 24, low byte first. Going through unsigned char stops sign
        // extension: 48000 is 80 BB 00 00 in hex, and a signed 80 would fill the upper bits with
        // ones.
        for (int k = 0; k < 4; ++k) rate |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[24 + k])) << (8 * k);
        EXPECT_EQ(rate, static_cast<std::uint32_t>(clip->frequency()));
        std::vector<float> back;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            // Low byte first again; the cast to 16 bits brings back the sign, so FF FF becomes
            // 65535 and then -1.
            auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
            back.push_back(static_cast<float>(v) / 32767.0f);
        }
        Levels want = Measure(clip->Floats(), clip->frequency()), got = Measure(back, clip->frequency());
        // About three 16-bit steps, each being 1/32767 or roughly 0.00003.
        EXPECT_NEAR(got.peak, want.peak, 1e-4);
        EXPECT_NEAR(got.rms, want.rms, 1e-4);
    }
    // The parent folders do not exist; saving must report failure.
    EXPECT_FALSE(SaveWav(*Synth::Load("pop"), dir / "missing/folder/pop.wav"));
}

}  // namespace

TEST_F(SynthTest, PrefetchedSoundIsTheClipLoadGives) {
    Synth::Prefetch("music_theme");
    Synth::Prefetch("music_theme");  // a second ask while it is being made starts nothing new
    auto clip = Synth::Load("music_theme");  // waits for the prefetch if it is still running
    ASSERT_TRUE(clip);
    EXPECT_EQ(Synth::Load("music_theme"), clip);
    EXPECT_GT(Measure(clip->Floats(), clip->frequency()).peak, 0.0f) << "the real music, not a silence";
    // Renders straight from the recipe text without asking Load, which gives an independent clip
    // to compare with.
    auto direct = Synth::FromRecipeJson(*Resources::ReadFile("sounds/music_theme.json"), "music_theme");
    ASSERT_EQ(direct->samples(), clip->samples());
    // One sample a third of the way in stands for the whole; the equal lengths asserted above keep
    // the index the same in both clips.
    EXPECT_EQ(direct->Floats()[direct->samples() / 3], clip->Floats()[clip->samples() / 3]) << "made from the same recipe";

    // Unknown names start nothing; Load still reports them once.
    LogCapture log;
    Synth::Prefetch("no_such_sound");
    EXPECT_EQ(log.Count("Synth:"), 0);
    (void)Synth::Load("no_such_sound");
    EXPECT_EQ(log.Count("Synth:"), 1);
}
