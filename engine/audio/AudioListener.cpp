/*
 * Forwards each listener setting and query to AudioSystem, so no listener object holds state and
 * one pause, hold and volume serve the whole game.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

void AudioListener::SetPause(bool paused) { AudioSystem::SetGlobalPause(paused); }
bool AudioListener::pause() { return AudioSystem::globalPause(); }
void AudioListener::SetHold(bool held) { AudioSystem::SetHold(held); }
bool AudioListener::held() { return AudioSystem::held(); }
void AudioListener::SetVolume(float volume) { AudioSystem::SetMasterVolume(volume); }
float AudioListener::volume() { return AudioSystem::masterVolume(); }

}  // namespace engine
