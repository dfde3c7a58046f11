// Until the game registers its scenes, the app links against this empty stand-in; the game's own
// definition replaces it at link time.
#include "game/GameScenes.h"

__attribute__((weak)) void RegisterGameScenes() {}
