/*
 * Builds the minigame analytics events and passes them to FirebaseManager; without a live instance
 * nothing is logged, so callers need no check of their own.
 */
#include "game/shell/MinigameEvents.h"

#include "game/analytics/FirebaseManager.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/shell/MainGame.h"

namespace MinigameEvents {

// The controller's species wins even if the scene passes a different one; a controller whose
// _dinoData is still null falls through to the scene's.
std::string PlayedDinoName(const SO_Dinosaur* sceneSpecies) {
    if (MainGame* game = MainGame::Instance.get(); game && game->_dinoData) return game->_dinoData->Name;
    return sceneSpecies ? sceneSpecies->Name : std::string();
}

void LogPlay(const std::string& minigame, const std::string& dinoName) {
    if (FirebaseManager* fm = FirebaseManager::Instance.get())
        fm->LogEvent("minigame_play", {{"minigame_name", minigame}, {"dinosaurs_name", dinoName}});
}

void LogLeave(const std::string& minigame, const std::string& dinoName, double secondsPlayed) {
    if (FirebaseManager* fm = FirebaseManager::Instance.get())
        fm->LogEvent("minigame_leave", {{"minigame_name", minigame}, {"dinosaurs_name", dinoName}, {"time_until_leave", secondsPlayed}});
}

}  // namespace MinigameEvents
