// The game's entry into the app: registers every scene of the game in the build settings
// (build index 0 is the first scene shown) and whatever the scenes need before the first load.
#pragma once

void RegisterGameScenes();
