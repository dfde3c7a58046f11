// The templates of the guide, the victory celebration and the unlock card, with their art,
// sounds and motions. Minigame scene builders instantiate "Tiny" and "VictoryCelebration"; the
// feeding scene instantiates "CanvasUnlock".
#pragma once

// Registers "Tiny", "VictoryCelebration" and "CanvasUnlock" with engine::Resources.
void RegisterCharacterTemplates();

// Synthesises the cheers and the celebration sound ahead of time; safe on a scene's worker
// thread (call it from a scene's prepare step so the first cheer costs nothing).
void PrepareCharacterAssets();
