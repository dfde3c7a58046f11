// Sound recipes rendered to clips. Each kind has a small renderer below; its parameters and their
// defaults are listed where it reads them. Everything is deterministic for a given recipe.
#include "engine/audio/Synth.h"
#include "engine/core/Context.h"
#include <thread>
#include <optional>
#include <future>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TextLimits.h"

namespace engine {

namespace {

using json = nlohmann::json;
using Buffer = std::vector<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kMaxSeconds = 30.0f;   // one effect
constexpr float kMaxLoopSeconds = 60.0f;
constexpr float kMaxPeak = 0.8f;       // effects stay well below full scale
constexpr float kSilentSeconds = 0.1f;

struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- Reading parameters ---

float Num(const json& j, const char* key, float def, float lo, float hi) {
    if (!j.is_object() || !j.contains(key)) return def;
    const json& v = j.at(key);
    if (!v.is_number()) throw RecipeError(std::string("'") + key + "' should be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) throw RecipeError(std::string("'") + key + "' is not finite");
    return std::clamp(static_cast<float>(d), lo, hi);
}

std::string Text(const json& j, const char* key, const std::string& def) {
    if (!j.is_object() || !j.contains(key)) return def;
    if (!j.at(key).is_string()) throw RecipeError(std::string("'") + key + "' should be text");
    return j.at(key).get<std::string>();
}

// "C4" = 60, "F#3", "Bb5", or a MIDI number.
float NoteToHz(const json& n) {
    float midi;
    if (n.is_number()) {
        midi = n.get<float>();
    } else if (n.is_string()) {
        const std::string s = n.get<std::string>();
        static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        if (s.empty() || s[0] < 'A' || s[0] > 'G') throw RecipeError("note '" + s + "' should look like C4, F#3 or Bb5");
        int semis = steps[s[0] - 'A'];
        std::size_t i = 1;
        if (i < s.size() && s[i] == '#') ++semis, ++i;
        else if (i < s.size() && s[i] == 'b') --semis, ++i;
        if (i >= s.size()) throw RecipeError("note '" + s + "' has no octave");
        int octave = 0;
        try {
            std::size_t used = 0;
            octave = std::stoi(s.substr(i), &used);
            if (used != s.size() - i) throw RecipeError("note '" + s + "' has a bad octave");
        } catch (const std::logic_error&) {
            throw RecipeError("note '" + s + "' has a bad octave");
        }
        midi = static_cast<float>((octave + 1) * 12 + semis);
    } else {
        throw RecipeError("a note should be a name like \"C4\" or a MIDI number");
    }
    midi = std::clamp(midi, 12.0f, 120.0f);
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}

// --- Building blocks ---

// Small deterministic noise source (xorshift), so a recipe renders the same every time.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    float Next() {  // -1..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_) / 2147483648.0f - 1.0f;
    }
    float Uniform() { return 0.5f * (Next() + 1.0f); }  // 0..1
private:
    std::uint32_t s_;
};

// State-variable filter (trapezoidal), stable while its cutoff moves every sample.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, float cutoff, float q, float rate) {
        cutoff = std::clamp(cutoff, 10.0f, 0.45f * rate);
        const float g = std::tan(std::numbers::pi_v<float> * cutoff / rate);
        const float k = 1.0f / std::max(0.1f, q);
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float v3 = x - ic2_;
        const float v1 = a1 * ic1_ + g * a1 * v3;
        const float v2 = ic2_ + g * v1;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }
private:
    float ic1_ = 0, ic2_ = 0;
};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float ExpLerp(float a, float b, float t) { return a * std::pow(b / a, t); }  // for frequencies
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Ctx {
    float rate = 48000;
    Noise noise{1};
    std::size_t Frames(float seconds) const { return static_cast<std::size_t>(std::max(0.0f, seconds) * rate); }
};

// --- Instruments for notes (jingles, chimes, music). Each writes one note into `out` starting
// at `start`; with `wrap` set the note's tail continues at the start of the buffer, which is what
// makes a loop seamless. Every note starts and ends at zero. ---

enum class Instrument { Marimba, Bell, Pad, Pluck };

Instrument InstrumentNamed(const std::string& n) {
    if (n == "marimba") return Instrument::Marimba;
    if (n == "bell") return Instrument::Bell;
    if (n == "pad") return Instrument::Pad;
    if (n == "pluck") return Instrument::Pluck;
    throw RecipeError("instrument '" + n + "' is not one of marimba, bell, pad, pluck");
}

// How long a note rings after it starts, in seconds (its sound is negligible afterwards).
float NoteSpan(Instrument ins, float length, float decay) {
    switch (ins) {
        case Instrument::Marimba: return std::max(length, decay * 6.0f);
        case Instrument::Bell: return std::max(length, decay * 6.0f);
        case Instrument::Pluck: return std::max(length, decay * 6.0f);
        case Instrument::Pad: return length + decay;  // decay = release time
    }
    return length;
}

// One sine partial of a note: a rotating phasor and a per-sample decay factor, so a note costs a
// few multiplications per sample instead of a sine and an exponential per partial.
struct Partial {
    double re = 1, im = 0, cr = 1, ci = 0;
    double amp = 1, fall = 1;
    float Next() {
        const float v = static_cast<float>(im * amp);
        const double r = re * cr - im * ci;
        im = re * ci + im * cr;
        re = r;
        amp *= fall;
        return v;
    }
};

void RenderNote(Buffer& out, bool wrap, std::size_t start, float hz, float length, float velocity, Instrument ins,
                float decay, const Ctx& c) {
    const float span = NoteSpan(ins, length, decay);
    std::size_t n = c.Frames(span);
    if (wrap) n = std::min(n, out.size());
    if (n == 0 || out.empty()) return;
    const float attack = ins == Instrument::Pad ? std::min(0.35f, length * 0.5f) : 0.003f;
    // Partials as {frequency ratio, level, decay time in seconds (0: none)}.
    struct Tone {
        float ratio, level, decay;
    };
    std::vector<Tone> tones;
    switch (ins) {
        case Instrument::Marimba: {
            // Wooden bar: fundamental plus the bar's fourth-ish overtone that dies fast.
            const float d = decay * std::clamp(440.0f / hz, 0.5f, 1.5f);
            tones = {{1, 1, d}, {3.93f, 0.22f, d * 0.18f}};
            break;
        }
        case Instrument::Bell:
            tones = {{1, 0.6f, decay}, {2, 0.24f, decay * 0.6f}, {2.76f, 0.132f, decay * 0.4f}, {5.4f, 0.048f, decay * 0.2f}};
            break;
        case Instrument::Pluck: {
            auto both = [decay](float k) { return 1.0f / (1.0f / decay + 1.0f / (decay * k)); };
            tones = {{1, 1, decay}, {2, 0.3f, both(0.5f)}, {3, 0.12f, both(0.3f)}};
            break;
        }
        case Instrument::Pad:
            // Three slightly detuned voices beat slowly; an octave below adds warmth.
            tones = {{1, 1 / 3.0f, 0}, {1.004f, 1 / 3.0f, 0}, {0.996f, 1 / 3.0f, 0}, {0.5f, 0.3f, 0}};
            break;
    }
    std::vector<Partial> partials;
    for (const Tone& sp : tones) {
        if (hz * sp.ratio >= 0.45f * c.rate) continue;  // above what the rate can carry: would alias
        Partial p;
        const double w = 2.0 * std::numbers::pi * hz * sp.ratio / c.rate;
        p.cr = std::cos(w);
        p.ci = std::sin(w);
        p.amp = sp.level;
        p.fall = sp.decay > 0 ? std::exp(-1.0 / (sp.decay * c.rate)) : 1.0;
        partials.push_back(p);
    }
    const float releaseTime = std::max(0.01f, decay);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = start + i;
        if (at >= out.size()) {
            if (!wrap) break;
            at %= out.size();
        }
        const float t = static_cast<float>(i) / c.rate;
        float env = Smooth(t / attack);
        if (ins == Instrument::Pad && t > length) env *= Smooth(1.0f - (t - length) / releaseTime);
        // Fade the last 10 ms so a truncated tail never ends in a step.
        const float left = static_cast<float>(n - i) / c.rate;
        if (left < 0.01f) env *= left / 0.01f;
        float v = 0;
        for (Partial& p : partials) v += p.Next();
        out[at] += velocity * env * v;
    }
}

// A list of notes: [note, startBeat, lengthBeats, velocity?] or objects with those names.
struct Note {
    float hz, start, length, velocity;
};
std::vector<Note> ReadNotes(const json& list, float secondsPerBeat) {
    std::vector<Note> notes;
    if (!list.is_array()) throw RecipeError("'notes' should be a list");
    if (list.size() > 1024) throw RecipeError("too many notes (at most 1024)");
    for (const json& e : list) {
        if (e.is_array()) {
            if (e.size() < 3) throw RecipeError("a note is [note, startBeat, lengthBeats, velocity?]");
            for (std::size_t k = 1; k < e.size(); ++k)
                if (!e[k].is_number()) throw RecipeError("a note's start, length and velocity are numbers");
            float vel = e.size() > 3 ? e[3].get<float>() : 1.0f;
            notes.push_back({NoteToHz(e[0]), std::max(0.0f, e[1].get<float>()) * secondsPerBeat,
                             std::clamp(e[2].get<float>(), 0.01f, 64.0f) * secondsPerBeat, std::clamp(vel, 0.0f, 1.0f)});
        } else if (e.is_object()) {
            if (!e.contains("note")) throw RecipeError("a note object needs \"note\"");
            notes.push_back({NoteToHz(e["note"]), Num(e, "at", 0, 0, 256) * secondsPerBeat,
                             Num(e, "length", 1, 0.01f, 64) * secondsPerBeat, Num(e, "velocity", 1, 0, 1)});
        } else {
            throw RecipeError("a note is a list or an object");
        }
    }
    return notes;
}

// --- Renderers, one per kind ---

// pop: a sine blip whose pitch drops fast.
//   frequency 900, endFrequency 250, drop 0.025 (s, pitch time constant), decay 0.045 (s),
//   duration 0.14, harmonic 0.15 (second harmonic)
Buffer Pop(const json& r, Ctx& c) {
    const float f0 = Num(r, "frequency", 900, 20, 12000), f1 = Num(r, "endFrequency", 250, 20, 12000);
    const float drop = Num(r, "drop", 0.025f, 0.001f, 2), decay = Num(r, "decay", 0.045f, 0.001f, 5);
    const float dur = Num(r, "duration", 0.14f, 0.01f, kMaxSeconds), harm = Num(r, "harmonic", 0.15f, 0, 1);
    Buffer b(c.Frames(dur));
    float phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / c.rate;
        const float f = f1 + (f0 - f1) * std::exp(-t / drop);
        phase += kTwoPi * f / c.rate;
        const float env = std::min(1.0f, t / 0.002f) * std::exp(-t / decay);
        b[i] = env * (std::sin(phase) + harm * std::sin(2 * phase));
    }
    return b;
}

// click: a tiny tick of tone and band-passed noise.
//   frequency 2400, duration 0.03, decay 0.005, noise 0.6
Buffer Click(const json& r, Ctx& c) {
    const float f = Num(r, "frequency", 2400, 100, 16000), dur = Num(r, "duration", 0.03f, 0.005f, 1);
    const float decay = Num(r, "decay", 0.005f, 0.0005f, 1), noise = Num(r, "noise", 0.6f, 0, 1);
    Buffer b(c.Frames(dur));
    Svf svf;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / c.rate;
        const float env = std::min(1.0f, t / 0.0005f) * std::exp(-t / decay);
        const float n = svf.Process(c.noise.Next(), f * 1.5f, 2.0f, c.rate).band;
        b[i] = env * ((1 - noise) * std::sin(kTwoPi * f * t) + noise * 2.0f * n);
    }
    return b;
}

// whoosh: noise through a band-pass whose centre sweeps.
//   duration 0.45, from 300, to 2600 (Hz), q 1.4, peakAt 0.4 (fraction of the duration)
Buffer Whoosh(const json& r, Ctx& c) {
    const float dur = Num(r, "duration", 0.45f, 0.02f, kMaxSeconds);
    const float from = Num(r, "from", 300, 20, 16000), to = Num(r, "to", 2600, 20, 16000);
    const float q = Num(r, "q", 1.4f, 0.3f, 20), peakAt = Num(r, "peakAt", 0.4f, 0.05f, 0.95f);
    Buffer b(c.Frames(dur));
    Svf svf;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(b.size());
        const float env = u < peakAt ? Smooth(u / peakAt) : Smooth((1 - u) / (1 - peakAt));
        b[i] = env * svf.Process(c.noise.Next(), ExpLerp(from, to, u), q, c.rate).band;
    }
    return b;
}

// scrape: a few bursts of band-passed noise, like a brush or trowel in earth.
//   bursts 4, burstLength 0.07, gap 0.025 (s), frequency 1600, q 2.2, jitter 0.3, grit 0.5
Buffer Scrape(const json& r, Ctx& c) {
    const int bursts = static_cast<int>(Num(r, "bursts", 4, 1, 64));
    const float len = Num(r, "burstLength", 0.07f, 0.005f, 2), gap = Num(r, "gap", 0.025f, 0, 2);
    const float f = Num(r, "frequency", 1600, 50, 16000), q = Num(r, "q", 2.2f, 0.3f, 20);
    const float jitter = Num(r, "jitter", 0.3f, 0, 1), grit = Num(r, "grit", 0.5f, 0, 1);
    Buffer b(c.Frames(std::min(kMaxSeconds, static_cast<float>(bursts) * (len + gap) + len)));
    Svf svf, grain;
    std::size_t at = 0;
    for (int k = 0; k < bursts; ++k) {
        const float bl = len * (1 + jitter * (c.noise.Uniform() - 0.5f));
        const float bf = f * (1 + jitter * (c.noise.Uniform() - 0.5f));
        const float loud = 1 - 0.5f * jitter * c.noise.Uniform();
        const std::size_t n = c.Frames(bl);
        for (std::size_t i = 0; i < n && at + i < b.size(); ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(n);
            const float env = Smooth(u / 0.15f) * Smooth((1 - u) / 0.6f);
            // Grit: a slow random flutter of the level, the grains of earth catching.
            const float flutter = 1 - grit * 0.5f * (1 + grain.Process(c.noise.Next(), 60, 0.7f, c.rate).low * 4);
            b[at + i] += loud * env * std::clamp(flutter, 0.0f, 1.5f) * svf.Process(c.noise.Next(), bf, q, c.rate).band;
        }
        at += n + c.Frames(gap * (1 + jitter * (c.noise.Uniform() - 0.5f)));
    }
    b.resize(std::min(b.size(), at));
    return b;
}

// roar: filtered noise and a buzzing voice with a falling pitch and a growl (tremolo).
//   size 0.5 (0 small .. 1 big) sets the defaults of: pitch (Hz at the start, 260 .. 70),
//   endPitch (0.6 × pitch), duration (0.7 .. 1.6 s), cutoff (2600 .. 800 Hz), growlRate
//   (32 .. 16 Hz), growlDepth (0.35 .. 0.6), breath (noise share, 0.35 .. 0.55), attack 0.08 s
Buffer Roar(const json& r, Ctx& c) {
    const float size = Num(r, "size", 0.5f, 0, 1);
    const float pitch = Num(r, "pitch", Lerp(260, 70, size), 20, 2000);
    const float endPitch = Num(r, "endPitch", pitch * 0.6f, 20, 2000);
    const float dur = Num(r, "duration", Lerp(0.7f, 1.6f, size), 0.1f, kMaxSeconds);
    const float cutoff = Num(r, "cutoff", Lerp(2600, 800, size), 100, 12000);
    const float growlRate = Num(r, "growlRate", Lerp(32, 16, size), 0, 100);
    const float growlDepth = Num(r, "growlDepth", Lerp(0.35f, 0.6f, size), 0, 1);
    const float breath = Num(r, "breath", Lerp(0.35f, 0.55f, size), 0, 1);
    const float attack = Num(r, "attack", 0.08f, 0.005f, 2);
    Buffer b(c.Frames(dur));
    Svf body, throat, rumble;
    float phase = 0, growlPhase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / c.rate;
        const float u = t / dur;
        // Pitch rises a touch at first, then falls away: the shape of a call.
        const float f = ExpLerp(pitch, endPitch, Smooth(u)) * (1 + 0.06f * std::sin(std::numbers::pi_v<float> * std::min(1.0f, u * 4)));
        phase += f / c.rate;
        phase -= std::floor(phase);
        const float saw = 2 * phase - 1;
        const float noise = rumble.Process(c.noise.Next(), f * 3, 0.8f, c.rate).band * 2.5f;
        const float src = (1 - breath) * saw + breath * noise;
        // Mouth: a resonant low-pass that closes as the roar fades, plus a throat formant.
        const float env = Smooth(t / attack) * Smooth((1 - u) / 0.45f);
        const float lp = body.Process(src, cutoff * (0.5f + 0.5f * env), 1.6f, c.rate).low;
        const float formant = throat.Process(src, cutoff * 0.45f, 3.0f, c.rate).band;
        growlPhase += growlRate * (1 + 0.15f * c.noise.Next()) / c.rate;
        const float growl = 1 - growlDepth * (0.5f + 0.5f * std::sin(kTwoPi * growlPhase));
        b[i] = env * growl * (lp + 0.6f * formant);
    }
    return b;
}

// chime: a rising run of bell notes, for a success.
//   notes ["C6","E6","G6","C7"] (or MIDI numbers), spacing 0.08 (s), decay 0.3 (s), instrument bell
Buffer Chime(const json& r, Ctx& c) {
    json notes = r.contains("notes") ? r["notes"] : json::array({"C6", "E6", "G6", "C7"});
    if (!notes.is_array() || notes.empty() || notes.size() > 64) throw RecipeError("'notes' should be a list of 1 to 64 notes");
    const float spacing = Num(r, "spacing", 0.08f, 0, 2), decay = Num(r, "decay", 0.3f, 0.01f, 5);
    const Instrument ins = InstrumentNamed(Text(r, "instrument", "bell"));
    const float total = spacing * static_cast<float>(notes.size() - 1) + NoteSpan(ins, 0.1f, decay);
    Buffer b(c.Frames(std::min(kMaxSeconds, total)));
    for (std::size_t k = 0; k < notes.size(); ++k) {
        const float vel = 0.7f + 0.3f * static_cast<float>(k) / static_cast<float>(notes.size());
        RenderNote(b, false, c.Frames(spacing * static_cast<float>(k)), NoteToHz(notes[k]), 0.1f, vel, ins, decay, c);
    }
    return b;
}

// boing: a soft spring, for a wrong try — funny, never harsh.
//   frequency 180 (Hz), bend 1.6 (pitch jump), wobbleRate 11 (Hz), wobble 0.25, decay 0.2 (s), duration 0.6
Buffer Boing(const json& r, Ctx& c) {
    const float f0 = Num(r, "frequency", 180, 30, 4000), bend = Num(r, "bend", 1.6f, 0.25f, 4);
    const float rate = Num(r, "wobbleRate", 11, 0, 60), wob = Num(r, "wobble", 0.25f, 0, 0.9f);
    const float decay = Num(r, "decay", 0.2f, 0.01f, 5), dur = Num(r, "duration", 0.6f, 0.05f, kMaxSeconds);
    Buffer b(c.Frames(dur));
    float phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / c.rate;
        const float jump = 1 + (bend - 1) * (1 - std::exp(-t / 0.03f));
        const float f = f0 * jump * (1 + wob * std::exp(-t / (decay * 1.5f)) * std::sin(kTwoPi * rate * t));
        phase += kTwoPi * f / c.rate;
        const float env = std::min(1.0f, t / 0.006f) * std::exp(-t / decay);
        // A rounded triangle-ish tone: sine with a little third harmonic.
        b[i] = env * (std::sin(phase) + 0.12f * std::sin(3 * phase));
    }
    return b;
}

// chirp: happy voice-like syllables (the guide's cheers): a buzzy pitch through two vowel formants.
//   syllables [{"from": 520, "to": 760, "length": 0.12, "vowel": "a", "level": 1}, ...]; gap 0.04 (s);
//   vibrato 0.03 (fraction) at 7 Hz. Vowels: a e i o u.
Buffer Chirp(const json& r, Ctx& c) {
    static const std::map<std::string, std::pair<float, float>> vowels = {
        {"a", {850, 1250}}, {"e", {550, 2000}}, {"i", {350, 2600}}, {"o", {550, 950}}, {"u", {380, 850}}};
    json syl = r.contains("syllables") ? r["syllables"]
                                       : json::array({json{{"from", 520}, {"to", 780}, {"length", 0.12}, {"vowel", "a"}},
                                                      json{{"from", 640}, {"to", 900}, {"length", 0.16}, {"vowel", "i"}}});
    if (!syl.is_array() || syl.empty() || syl.size() > 32) throw RecipeError("'syllables' should be a list of 1 to 32 objects");
    const float gap = Num(r, "gap", 0.04f, 0, 1), vib = Num(r, "vibrato", 0.03f, 0, 0.3f);
    float total = 0;
    for (const json& s : syl) total += Num(s, "length", 0.12f, 0.02f, 2) + gap;
    Buffer b(c.Frames(std::min(kMaxSeconds, total + 0.05f)));
    std::size_t at = 0;
    for (const json& s : syl) {
        if (!s.is_object()) throw RecipeError("a syllable is an object");
        const float from = Num(s, "from", 520, 60, 3000), to = Num(s, "to", 760, 60, 3000);
        const float len = Num(s, "length", 0.12f, 0.02f, 2);
        const std::string vname = Text(s, "vowel", "a");
        auto v = vowels.find(vname);
        if (v == vowels.end()) throw RecipeError("vowel '" + vname + "' is not one of a e i o u");
        const float level = Num(s, "level", 1, 0, 1);
        Svf f1, f2;
        float phase = 0;
        const std::size_t n = std::min(c.Frames(len), b.size() - std::min(b.size(), at));
        Buffer one(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / c.rate;
            const float u = static_cast<float>(i) / static_cast<float>(n);
            const float f = ExpLerp(from, to, Smooth(u)) * (1 + vib * std::sin(kTwoPi * 7 * t));
            phase += f / c.rate;
            phase -= std::floor(phase);
            // Soft pulse: a sine with its peak sharpened, richer than a sine, gentler than a saw.
            const float src = std::sin(kTwoPi * phase) + 0.5f * std::sin(2 * kTwoPi * phase) + 0.25f * std::sin(3 * kTwoPi * phase);
            const float env = Smooth(u / 0.15f) * Smooth((1 - u) / 0.35f);
            const float voice = f1.Process(src, v->second.first, 4, c.rate).band + 0.6f * f2.Process(src, v->second.second, 6, c.rate).band;
            one[i] = env * (0.35f * src + voice);
        }
        // Each syllable at its own level: the formants alone would make high vowels much quieter.
        float peak = 0;
        for (float x : one) peak = std::max(peak, std::fabs(x));
        for (std::size_t i = 0; i < n; ++i) b[at + i] += peak > 0 ? one[i] * level / peak : 0.0f;
        at += n + c.Frames(gap);
    }
    return b;
}

// jingle: a short tune of notes.
//   tempo 140 (beats per minute), instrument marimba, decay 0.3 (s), notes (see ReadNotes)
Buffer Jingle(const json& r, Ctx& c) {
    const float spb = 60.0f / Num(r, "tempo", 140, 20, 400);
    const Instrument ins = InstrumentNamed(Text(r, "instrument", "marimba"));
    const float decay = Num(r, "decay", 0.3f, 0.01f, 5);
    if (!r.contains("notes")) throw RecipeError("a jingle needs 'notes'");
    std::vector<Note> notes = ReadNotes(r["notes"], spb);
    float end = 0;
    for (const Note& n : notes) end = std::max(end, n.start + NoteSpan(ins, n.length, decay));
    Buffer b(c.Frames(std::min(kMaxSeconds, end)));
    for (const Note& n : notes) RenderNote(b, false, c.Frames(n.start), n.hz, n.length, n.velocity, ins, decay, c);
    return b;
}

// music: a loop. Its length is a whole number of bars and every note's tail wraps round to the
// start, so the last sample leads straight into the first.
//   tempo 96, bars 4, beatsPerBar 4; "parts": [{"instrument": "marimba", "decay": 0.35,
//   "volume": 1, "notes": [...]}, {"instrument": "pad", "decay": 0.8, "volume": 0.5, "notes": [...]}]
Buffer Music(const json& r, Ctx& c) {
    const float spb = 60.0f / Num(r, "tempo", 96, 20, 400);
    const float beats = Num(r, "bars", 4, 1, 64) * Num(r, "beatsPerBar", 4, 1, 16);
    const float seconds = beats * spb;
    if (seconds > kMaxLoopSeconds) throw RecipeError("the loop is longer than 60 s");
    if (!r.contains("parts") || !r["parts"].is_array() || r["parts"].empty()) throw RecipeError("music needs 'parts'");
    Buffer b(c.Frames(seconds));
    for (const json& part : r["parts"]) {
        const Instrument ins = InstrumentNamed(Text(part, "instrument", "marimba"));
        const float decay = Num(part, "decay", ins == Instrument::Pad ? 0.8f : 0.35f, 0.01f, 10);
        const float vol = Num(part, "volume", 1, 0, 2);
        if (!part.contains("notes")) throw RecipeError("every part needs 'notes'");
        for (const Note& n : ReadNotes(part["notes"], spb)) {
            const std::size_t start = c.Frames(std::fmod(n.start, seconds));
            RenderNote(b, true, start, n.hz, n.length, n.velocity * vol, ins, decay, c);
        }
    }
    return b;
}

// sparkle: a shower of tiny high pings.
//   count 8, duration 0.6, low 1800, high 4800 (Hz), rising true (else random), decay 0.07,
//   spread 1 (how evenly the pings are spaced: 1 even, 0 random times)
Buffer Sparkle(const json& r, Ctx& c) {
    const int count = static_cast<int>(Num(r, "count", 8, 1, 128));
    const float dur = Num(r, "duration", 0.6f, 0.02f, kMaxSeconds);
    const float lo = Num(r, "low", 1800, 100, 12000), hi = Num(r, "high", 4800, 100, 12000);
    const float decay = Num(r, "decay", 0.07f, 0.005f, 2), spread = Num(r, "spread", 1, 0, 1);
    const bool rising = !r.contains("rising") || (r["rising"].is_boolean() && r["rising"].get<bool>());
    Buffer b(c.Frames(std::min(kMaxSeconds, dur + decay * 6)));
    for (int k = 0; k < count; ++k) {
        const float u = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0.0f;
        const float when = dur * Lerp(c.noise.Uniform(), u, spread) * 0.999f;
        const float pos = rising ? Lerp(u, c.noise.Uniform(), 0.25f) : c.noise.Uniform();
        const float vel = 0.6f + 0.4f * c.noise.Uniform();
        RenderNote(b, false, c.Frames(when), ExpLerp(lo, hi, pos), 0.05f, vel, Instrument::Bell, decay, c);
    }
    return b;
}

Buffer Render(const json& r, Ctx& c, int depth);

// layers: several recipes mixed, each normalised to its own peak, scaled by "gain" and placed at
// "at" seconds. {"kind": "layers", "layers": [{"kind": "pop", "gain": 1, "at": 0}, ...]}
Buffer Layers(const json& r, Ctx& c, int depth) {
    if (depth > 2) throw RecipeError("layers nest too deep");
    if (!r.contains("layers") || !r["layers"].is_array() || r["layers"].empty() || r["layers"].size() > 16)
        throw RecipeError("'layers' should be a list of 1 to 16 recipes");
    Buffer mix;
    for (const json& layer : r["layers"]) {
        Buffer one = Render(layer, c, depth + 1);
        float peak = 0;
        for (float v : one) peak = std::max(peak, std::fabs(v));
        const float g = Num(layer, "gain", 1, 0, 1) * (peak > 0 ? Num(layer, "peak", 0.5f, 0, kMaxPeak) / peak : 0.0f);
        const std::size_t at = c.Frames(Num(layer, "at", 0, 0, kMaxSeconds));
        if (mix.size() < at + one.size()) mix.resize(std::min(c.Frames(kMaxSeconds), at + one.size()), 0.0f);
        for (std::size_t i = 0; i < one.size() && at + i < mix.size(); ++i) mix[at + i] += g * one[i];
    }
    return mix;
}

Buffer Render(const json& r, Ctx& c, int depth) {
    if (!r.is_object()) throw RecipeError("a recipe is a JSON object");
    const std::string kind = Text(r, "kind", "");
    if (kind.empty()) throw RecipeError("the recipe has no \"kind\"");
    if (r.contains("seed")) c.noise = Noise(static_cast<std::uint32_t>(Num(r, "seed", 1, 0, 4.0e9f)));
    static const std::unordered_map<std::string, std::function<Buffer(const json&, Ctx&)>> kinds = {
        {"pop", Pop},         {"click", Click}, {"whoosh", Whoosh}, {"scrape", Scrape},
        {"roar", Roar},       {"chime", Chime}, {"boing", Boing},   {"chirp", Chirp},
        {"jingle", Jingle},   {"music", Music}, {"sparkle", Sparkle},
    };
    if (kind == "layers") return Layers(r, c, depth);
    auto it = kinds.find(kind);
    if (it == kinds.end()) throw RecipeError("unknown kind '" + kind + "'");
    return it->second(r, c);
}

// Removes DC and rumble below ~25 Hz (one-pole high-pass); not for loops, whose seam it would break.
void HighPass(Buffer& b, float rate) {
    const float a = std::exp(-kTwoPi * 25.0f / rate);
    float x1 = 0, y1 = 0;
    for (float& v : b) {
        const float y = a * (y1 + v - x1);
        x1 = v;
        y1 = y;
        v = y;
    }
}

void Finish(Buffer& b, const json& r, bool loop, float rate) {
    for (float& v : b)
        if (!std::isfinite(v)) v = 0;
    if (!loop) {
        HighPass(b, rate);
        // Land on silence: a 3 ms fade at the end, 1 ms at the start.
        const std::size_t tail = std::min(b.size(), static_cast<std::size_t>(0.003f * rate));
        for (std::size_t i = 0; i < tail; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
        const std::size_t head = std::min(b.size(), static_cast<std::size_t>(0.001f * rate));
        for (std::size_t i = 0; i < head; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(head);
    }
    float peak = 0;
    double sum = 0;
    for (float v : b) {
        peak = std::max(peak, std::fabs(v));
        sum += static_cast<double>(v) * v;
    }
    if (peak <= 0) return;
    float gain;
    if (r.contains("rms")) {
        const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(b.size())));
        gain = Num(r, "rms", 0.05f, 0, 0.5f) / rms;
    } else {
        gain = Num(r, "peak", 0.5f, 0, kMaxPeak) / peak;
    }
    gain = std::min(gain, kMaxPeak / peak);
    for (float& v : b) v *= gain;
}

std::shared_ptr<AudioClip> Make(const json& recipe, const std::string& name) {
    try {
        Ctx c;
        c.rate = Num(recipe, "sampleRate", 48000, 8000, 96000);
        c.rate = std::round(c.rate);
        Buffer b = Render(recipe, c, 0);
        const bool loop = recipe.value("kind", "") == "music";
        if (b.empty()) throw RecipeError("the recipe renders no samples");
        Finish(b, recipe, loop, c.rate);
        return AudioClip::Create(name, std::move(b), static_cast<int>(c.rate), 1);
    } catch (const std::exception& e) {
        Log::Error("Synth: sound '" + name + "': " + e.what() + " — fix its recipe in content/sounds");
        return AudioClip::Silent(name, kSilentSeconds);
    }
}

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
    // Sounds being made on the prefetch thread: a Load of one waits for it instead of making it twice.
    std::unordered_map<std::string, std::shared_future<std::shared_ptr<AudioClip>>> making;
    std::vector<std::thread> prefetchers;
    Cache() = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    ~Cache() {
        for (auto& t : prefetchers)
            if (t.joinable()) t.join();
    }
};
Cache& TheCache() { return Context::Current().Get<Cache>(); }

bool ValidName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char ch : n)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-')) return false;
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> Synth::FromRecipeJson(const std::string& text, const std::string& name) {
    // Too deep a document is refused unparsed: walking its values would overflow the stack.
    json j = TextLimits::JsonDepthWithin(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    if (j.is_discarded()) {
        Log::Error("Synth: sound '" + name + "': the recipe is not valid JSON — fix it in content/sounds");
        return AudioClip::Silent(name, kSilentSeconds);
    }
    return Make(j, name);
}

std::shared_ptr<AudioClip> Synth::FromRecipe(const json& recipe, const std::string& name) { return Make(recipe, name); }

void Synth::Prefetch(const std::string& name) {
    if (!ValidName(name)) return;  // Load reports it
    Cache& cache = TheCache();
    std::optional<std::string> text = Resources::ReadFile("sounds/" + name + ".json");
    if (!text) return;  // Load reports it
    std::lock_guard lock(cache.mutex);
    if (cache.clips.count(name) || cache.making.count(name)) return;
    auto promise = std::make_shared<std::promise<std::shared_ptr<AudioClip>>>();
    cache.making.emplace(name, promise->get_future().share());
    // The thread touches only the recipe it was given and this cache, which joins it before it goes.
    cache.prefetchers.emplace_back([&cache, name, recipe = std::move(*text), promise] {
        std::shared_ptr<AudioClip> clip = FromRecipeJson(recipe, name);
        {
            std::lock_guard inner(cache.mutex);
            clip = cache.clips.emplace(name, clip).first->second;
            cache.making.erase(name);
        }
        promise->set_value(clip);
    });
}

std::shared_ptr<AudioClip> Synth::Load(const std::string& name) {
    Cache& cache = TheCache();
    {
        std::unique_lock lock(cache.mutex);
        auto it = cache.clips.find(name);
        if (it != cache.clips.end()) return it->second;
        auto m = cache.making.find(name);
        if (m != cache.making.end()) {
            auto pending = m->second;
            lock.unlock();
            return pending.get();
        }
    }
    // Rendered outside the lock so two loads of different sounds run side by side; if two
    // threads race on one name the first to finish wins and both get the same clip.
    std::shared_ptr<AudioClip> clip;
    if (!ValidName(name)) {
        Log::Error("Synth: '" + name + "' is not a sound name — use letters, digits, '_' or '-'");
        clip = AudioClip::Silent(name, kSilentSeconds);
    } else if (auto text = Resources::ReadFile("sounds/" + name + ".json")) {
        clip = FromRecipeJson(*text, name);
    } else {
        Log::Error("Synth: sound '" + name + "' not found in content/sounds — add " + name + ".json or check the name");
        clip = AudioClip::Silent(name, kSilentSeconds);
    }
    std::lock_guard lock(cache.mutex);
    auto [it, inserted] = cache.clips.emplace(name, clip);
    return it->second;
}

std::size_t Synth::cacheBytes() {
    std::lock_guard lock(TheCache().mutex);
    std::size_t bytes = 0;
    for (auto& [name, clip] : TheCache().clips)
        if (clip) bytes += clip->bytes();
    return bytes;
}

void Synth::ClearCache() {
    for (auto& t : TheCache().prefetchers)
        if (t.joinable()) t.join();
    std::lock_guard lock(TheCache().mutex);
    TheCache().prefetchers.clear();
    TheCache().clips.clear();
}

}  // namespace engine
