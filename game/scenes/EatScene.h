// The feeding scene (build index 5): a meadow with a fence, the painted dinosaur with its bowl,
// a board of foods of every kind, the guide and the unlock card. Alone (no MainGame) it brings
// its own hub, analytics and camera and feeds a fresh, unpainted dinosaur of the first species.
#pragma once

// Registers the scene in the build settings and the "FoodBowl" and "Dragging" sorting layers.
void RegisterEatScene();
