// The puzzle scene (build index 3): a museum room with a pedestal carrying the species'
// silhouette, papers pinned on the wall, the board the bones fall onto, the guide and the
// celebration. Alone (no MainGame) it brings its own hub, analytics and camera, assembles the
// first species of the catalogue and plays again after each celebration.
#pragma once

// Registers the scene, the "Dragging" sorting layer, and each species' silhouette and
// arrangement templates (the names its file gives as PuzzleShape and puzzleShuffles).
void RegisterPuzzleScene();
