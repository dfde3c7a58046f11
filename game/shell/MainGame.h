// The scene-flow controller: leads the child from scene to scene, owns the overlay buttons, the
// current species, the painted dinosaur on its way to the feeding scene and the saved progress.
// It lives on the persistent root object; scene components reach it through Instance.
//
// Index
//   Levels        build indices of the game's scenes
//   Games         StartGame, LoadDinoData, SaveDino
//   Navigation    LoadMuseum, LoadMainMenu, LoadInspect, TransitionToScene, ColorGameDone
//   Minigame chain WarmUpNextScene, NextScene, UnloadPreviousScene
//   Buttons       DigButtonClick, BackButtonPressed, HomeButtonPressed, CloseInspect
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"

namespace engine {
class AudioSource;
}
class Dinosaur;

class MainGame : public engine::Component {
public:
    // The minigame chain relies on DigGame..EatGame being consecutive.
    enum class Levels : int { lumSplash = 0, Intro = 1, DigGame = 2, PuzzleGame = 3, ColorGame = 4, EatGame = 5, Museum = 6, Inspect = 7 };

    static inline engine::Ref<MainGame> Instance;  // first live controller wins

    // --- Scene wiring (set by the scene builder) ---
    engine::Ref<engine::GameObject> GameCanvas;          // overlay canvas with the four buttons
    engine::Ref<engine::GameObject> HomeButton;          // back to the main menu
    engine::Ref<engine::GameObject> BackButton;          // back to the museum
    engine::Ref<engine::GameObject> CloseInspectButton;  // closes the close-up view
    engine::Ref<engine::GameObject> DigButton;           // a new excavation from the museum
    engine::Ref<engine::GameObject> CameraDragObject;    // the museum's drag surface; may be unset
    engine::Ref<engine::GameObject> TransitionToMuseumCanvas;
    engine::Ref<engine::GameObject> TransitionToDigCanvas;
    engine::Ref<engine::AudioSource> _Clicks;            // click of the four buttons
    engine::Ref<engine::AudioSource> _Music;             // background music
    engine::Ref<engine::GameObject> BannerBackground;    // hidden at start, never shown by code

    // --- Read by the scenes ---
    const SO_Dinosaur* _dinoData = nullptr;              // species being played or inspected
    engine::Ref<engine::GameObject> _dinoPainted;        // painted puppet, colouring -> feeding
    engine::Ref<engine::Component> _CameraDrag;          // the CameraDrag found on CameraDragObject
    int _currentScene = 0;                               // scene left by the last warm-up
    bool activateNextScene = false;
    bool canShowAdd = false;                             // true once a game has started this run
    std::unique_ptr<PlayerData> playerData;              // created at start, loaded once per run
    bool transitioning = false;                          // a curtain transition is under way
    bool stageCleared = false;                           // the scene the curtain's trip left is unloaded

    // --- Games ---
    void StartGame();
    void StartGame(const SO_Dinosaur* dinoData);         // null: a random species
    void LoadDinoData();                                 // random species, never the last one twice
    template <typename D = Dinosaur>
    void SaveDino(D* dinosaur) {                         // stores the puppet's colours
        if (dinosaur) SaveDinoColors(dinosaur->DinoColors);
    }

    // --- Navigation ---
    void LoadMuseum();
    void LoadMainMenu();
    void LoadInspect(const SO_Dinosaur* dinoData);       // direct load, no curtain
    bool TransitionToScene(Levels level);                // curtain, 2000 ms real time, then load; false: a trip is under way
    void ColorGameDone();
    void EnableCameraDrag(bool activate);
    void ActivateMusic(bool activate);                   // music volume 1 or 0; it keeps playing

    // --- Minigame chain ---
    void WarmUpNextScene();      // loads build index + 1 additively, held back
    void NextScene();            // lets the warmed-up scene take over (before or after it is ready); home when it is missing
    void UnloadPreviousScene();  // unloads the scene the last warm-up left, if it is still there

    // --- Buttons ---
    void DigButtonClick();
    void BackButtonPressed();
    void HomeButtonPressed();
    void CloseInspect();
    void OnTripDropped();  // a trip could not happen: the overlay buttons come back

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void SaveDinoColors(const std::vector<engine::Color>& colors);
    void OnLevelLoaded(int buildIndex);
    engine::Routine WarmUpRoutine();
    void PressButton(engine::GameObject* button, engine::Vector3 from, void (MainGame::*then)());
    void LoadCloseInspect();
    void GoHomeFromDeadEnd(const char* why);
    void ClearStageUnderCurtain(Levels level);   // the curtain covers the screen: the old scene goes

    bool buttonTrip_ = false;    // an overlay button is on its way; the others wait for the next scene
    bool tripStarted_ = false;   // the last button's action started a trip
    bool warmingUp_ = false;     // a warm-up routine is running
    bool warmUpFailed_ = false;  // the last warm-up found no next scene
};
