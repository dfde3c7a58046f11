#include "engine/audio/Synth.h"

#include <nlohmann/json.hpp>

namespace engine {

std::shared_ptr<AudioClip> Synth::FromRecipeJson(const std::string&, const std::string& name) {
    return AudioClip::Silent(name, 0.1f);
}
std::shared_ptr<AudioClip> Synth::FromRecipe(const nlohmann::json&, const std::string& name) {
    return AudioClip::Silent(name, 0.1f);
}
std::shared_ptr<AudioClip> Synth::Load(const std::string& name) { return AudioClip::Silent(name, 0.1f); }
void Synth::ClearCache() {}

}  // namespace engine
