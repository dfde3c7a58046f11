// The developer's scene (shown while the game has no scene 0) and the frames-per-second readout.
#pragma once

namespace app {

void RegisterDebugScene(int buildIndex);   // an empty coloured scene with a camera
void AddFpsReadout();                      // a persistent overlay text, updated twice a second

}  // namespace app
