#include "game/scenes/GameScenes.h"

#include "engine/core/MemoryTrim.h"
#include "game/characters/DinoTemplates.h"
#include "game/scenes/AdsParts.h"
#include "game/scenes/AnalyticsParts.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/ColorScene.h"
#include "game/scenes/DigScene.h"
#include "game/scenes/InspectScene.h"
#include "game/scenes/MuseumScene.h"
#include "game/scenes/ParentalScene.h"
#include "game/scenes/PuzzleScene.h"
#include "game/scenes/EatScene.h"
#include "game/scenes/RateScene.h"
#include "game/scenes/ShellScenes.h"

// Each area of the game adds its own registration here; build indices follow MainGame::Levels.
void RegisterGameScenes() {
    DinoTemplates::RegisterAll();   // the species' puppets and unlock pictures
    RegisterCharacterTemplates();   // guide, victory celebration, unlock card
    RegisterAnalyticsParts();       // remote configuration, cross-promotion, tap events
    RegisterAdsParts();             // the ads manager beside the analytics services
    RegisterShellScenes();          // 0 splash, 1 main menu (with the persistent root)
    RegisterParentalParts();        // the parents' door and the gated area on the main menu
    RegisterRateParts();            // the rating prompt and the menu's rating button
    RegisterDigScene();             // 2 excavation
    RegisterPuzzleScene();          // 3 puzzle
    RegisterColorScene();           // 4 colouring
    RegisterEatScene();             // 5 feeding
    RegisterMuseumScene();          // 6 museum (and the drag surface on the persistent root)
    RegisterInspectScene();         // 7 close-up

    // The host's low-memory notice forgets what no loaded scene holds (once, however often the
    // scenes are registered).
    static engine::TrimHookId trimHook = 0;
    engine::RemoveTrimHook(trimHook);
    trimHook = engine::AddTrimHook(DinoTemplates::Trim);
}
