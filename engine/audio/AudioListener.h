// AudioListener: the ear of the game. Its class-level settings apply to every sound at once.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    // --- Global pause: every sound, the music included, holds its position until resumed ---
    static void SetPause(bool paused);
    static bool pause();
    // --- Hold: every sound held while something covers the game (a full-screen advert). It is
    // kept apart from the pause above, so the game's own sound setting neither ends it nor is
    // lost under it ---
    static void SetHold(bool held);
    static bool held();

    // --- Master volume: 0..1 gain applied after mixing ---
    static void SetVolume(float volume);
    static float volume();

protected:
};

}  // namespace engine
