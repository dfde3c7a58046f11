// Audio in one include: clips, sources, the listener's global settings, the system and the synthesiser.
#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
