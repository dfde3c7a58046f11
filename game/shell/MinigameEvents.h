// The two events every minigame logs, "minigame_play" and "minigame_leave", and the species they
// name: the controller's when there is one, otherwise the species the scene was given alone.
#pragma once
#include <string>

class SO_Dinosaur;

namespace MinigameEvents {

std::string PlayedDinoName(const SO_Dinosaur* sceneSpecies);   // empty when neither is known
void LogPlay(const std::string& minigame, const std::string& dinoName);
void LogLeave(const std::string& minigame, const std::string& dinoName, double secondsPlayed);  // game time

}  // namespace MinigameEvents
