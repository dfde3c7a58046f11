// The species the child is playing, as the scene-flow controller chose it, for the prepare
// steps that make a minigame's art on the load's worker thread: they make that species' art
// only. Set on the main thread before the trip's first scene is prepared; read from any thread.
#pragma once
#include <vector>

class SO_Dinosaur;

namespace SpeciesChoice {
void Publish(const SO_Dinosaur* species);  // null: no species chosen
const SO_Dinosaur* Current();              // null until one is chosen
// The chosen species if it is one of the catalogue's (safe to read from a worker), else null.
const SO_Dinosaur* Chosen();
// What a prepare step makes art for: the chosen species, or every species when none of the
// catalogue's is chosen (a scene loaded by itself), so such a scene still finds its art made.
std::vector<const SO_Dinosaur*> ToPrepare();
}  // namespace SpeciesChoice
