// The templates of the guide, the victory celebration and the unlock card, with their art,
// sounds and motions. Minigame scene builders instantiate "Tiny" and "VictoryCelebration"; the
// feeding scene instantiates "CanvasUnlock".
//
// - "Tiny": the scene owns the root's transform (entries and exits move it); the guide's own
//   moves happen on its children. Its feet are at the root's origin.
// - "VictoryCelebration" and "CanvasUnlock" come out inactive: activating the celebration shows
//   it (once); the card is activated and then given its species with CanvasUnlock::Init.
#pragma once
#include <memory>
#include <vector>

namespace engine {
class Sprite;
class Texture;
}

// Registers "Tiny", "VictoryCelebration" and "CanvasUnlock" with engine::Resources.
void RegisterCharacterTemplates();

// Synthesises the cheers and the celebration sound and rasterises the guide's and the
// celebration's art ahead of time; safe on a scene's worker thread. The scene holds what it
// returns while it is loaded, so instantiating the templates there costs no rasterising.
std::vector<std::shared_ptr<engine::Sprite>> PrepareCharacterAssets();

// The unlock card's art as "CanvasUnlock" builds it, for the feeding scene's prepare step: its
// instantiation in the scene's first frame then finds it made. Rasters only, kept off the
// device until the card is built.
std::vector<std::shared_ptr<engine::Texture>> PrepareUnlockCardAssets();
