// The synthesiser: every sound of the game is made from a small JSON recipe, so the game ships no
// recorded audio. Recipes live in content/sounds/<name>.json.
//
//   auto pop = Synth::Load("pop");                 // cached; safe from a scene's prepare step
//   auto roar = Synth::FromRecipe(species["roar"]); // an inline recipe (a species file)
//
// A recipe is an object with a "kind" and that kind's parameters; every parameter has a default,
// so {"kind": "pop"} is a complete recipe. Common fields:
//   "kind"        pop | click | whoosh | scrape | roar | chime | boing | chirp | jingle | music |
//                 sparkle | layers
//   "sampleRate"  frames per second (default 48000)
//   "seed"        noise seed, so a recipe always renders the same samples (default 1)
//   "peak"        the clip is scaled so its loudest sample is this (default 0.5; at most 0.8)
//   "rms"         instead of "peak": scale to this RMS level (the music uses it)
// Kind parameters are listed with their defaults next to each renderer in Synth.cpp.
// A bad recipe logs an error naming the problem and yields a short silent clip.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/AudioClip.h"

namespace engine {

class Synth {
public:
    // --- Making clips (any thread) ---
    static std::shared_ptr<AudioClip> FromRecipeJson(const std::string& text, const std::string& name = "recipe");
    static std::shared_ptr<AudioClip> FromRecipe(const nlohmann::json& recipe, const std::string& name = "recipe");

    // --- Named recipes from content/sounds (any thread; cached) ---
    // Unknown name or unreadable recipe: logged error and a short silent clip (cached too).
    static std::shared_ptr<AudioClip> Load(const std::string& name);
    // Starts making a sound on a thread of its own, so a long one (the music) is ready by the time
    // a scene asks for it without holding up the first frame; Load waits for it if it comes first.
    static void Prefetch(const std::string& name);
    static void ClearCache();
    static std::size_t cacheBytes();   // sample bytes of the clips the cache holds
};

}  // namespace engine
