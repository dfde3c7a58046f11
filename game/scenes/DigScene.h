// The excavation scene (build index 2): a field of layered earth with the species' bones buried
// in it, the dig site's base, backpack and pickaxe, the guide, the hint hand and the
// celebration. It also runs alone (no MainGame): then it brings its own hub, analytics and
// camera, digs the first species of the catalogue and starts again after each celebration.
#pragma once

// Registers the scene in the build settings and the "DigDone" sorting layer.
void RegisterDigScene();
