#include "game/scenes/GameScenes.h"

#include "game/scenes/ShellScenes.h"

// Each area of the game adds its own registration here; build indices follow MainGame::Levels.
void RegisterGameScenes() {
    RegisterShellScenes();  // 0 splash, 1 main menu (with the persistent root)
}
