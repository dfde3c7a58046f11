/*
 * Turns the menu's two buttons into actions: play logs the tap and then hands the trip to the
 * MainGame controller, while settings only fires an animator trigger.
 */
#include "game/shell/MainMenu.h"

#include <exception>

#include "engine/anim/Animator.h"
#include "game/analytics/FirebaseManager.h"
#include "game/shell/MainGame.h"

void MainMenu::StartGame() {
    MainGame* game = MainGame::Instance.get();
    if (!game) {
        Debug::LogError("MainMenu: no MainGame — the main menu must be loaded with the persistent root");
        return;
    }
    // playerData stays null until MainGame::Start has run, so a tap before that is treated as a
    // new player's and starts a dig.
    if (game->playerData && game->playerData->HasAnyDino()) {
        LogButtonTap("play_btn");
        game->LoadMuseum();
    } else {
        Debug::Log("startgame");
        LogButtonTap("excavation_btn");
        game->StartGame();
    }
}

void MainMenu::OpenSettings() {
    if (_SettingsAnimator) _SettingsAnimator->SetTrigger("open");
}

void MainMenu::LogButtonTap(const std::string& buttonName) {
    // Analytics must never stand between a child and the game.
    try {
        if (FirebaseManager::Instance)
            FirebaseManager::Instance->LogEvent("button_tap", {{"button_name", buttonName}, {"button_screen_name", "home_screen"}});
    } catch (const std::exception& e) {
        Debug::Log(std::string("Firebase no va: ") + e.what());
    }
}
