// Every scene builder and template of the game, registered in one call at start-up.
#pragma once

// Registers the game's scenes in the build settings and its templates in the resources.
void RegisterGameScenes();
