// Writing clips as WAV files (16-bit PCM), to listen to synthesised sounds outside the game.
#pragma once
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Writes `clip` to `path` as it is held. False (and logged) when the file
// cannot be written.
bool SaveWav(const AudioClip& clip, const std::string& path);

}  // namespace engine
