// The colouring scene (build index 4): the species' lifeless puppet on a stand in front of a
// big cloud, the palette along the top, the finish button, the burst behind the finished
// dinosaur, the guide and the celebration. It also runs alone (no MainGame): then it brings its
// own hub, analytics and camera, colours the first species of the catalogue and starts again
// after each celebration.
#pragma once
#include <vector>

#include "engine/core/Math.h"

// Registers the scene in the build settings and the "DinoCloud" sorting layer.
void RegisterColorScene();

// The palette, left to right. Chosen so that every pair stays apart for children with the
// common colour-vision deficiencies too; the first one (white) paints but never counts.
const std::vector<engine::Color>& ColorScenePalette();
