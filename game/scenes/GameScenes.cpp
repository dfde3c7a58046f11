#include "game/scenes/GameScenes.h"

// Each area of the game adds its own registration here; build indices follow MainGame::Levels.
void RegisterGameScenes() {}
