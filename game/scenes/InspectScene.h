// The close-up (build index 7): a sunny museum hall with a podium under a spotlight, and the
// close-up set of the species the controller names ("Inspect" in its species file), painted as
// its newest dinosaur. Alone (no MainGame) it shows the first species unpainted.
#pragma once

// Registers the scene and the close-up set of every species.
void RegisterInspectScene();
