// The puzzle: lays the species' silhouette with one place (slot) per bone on the pedestal,
// drops the bones onto the board in one of the species' arrangements, counts the bones put in
// place and shows the celebration when the skeleton is whole. Alone in a scene (no MainGame)
// the choreography plays it again with a new arrangement.
//
// Index
//   Wiring      fields set by the scene builder
//   Puzzle      StartGame, RestartGame, PieceDone, EndGame
//   Hub         PieceDone, CelebrationClosed (while enabled)
//   Analytics   FirebaseStartMiniGame, FirebaseDoneMiniGame
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/SO_Dinosaur.h"

class PuzzleGame : public engine::Component {
public:
    static inline engine::Ref<PuzzleGame> Instance;  // the scene's controller

    // --- Wiring (set by the scene builder) ---
    engine::Ref<engine::Transform> DinoShapePlaceHolder;  // parent of the silhouette; holds nothing else
    engine::Ref<engine::Transform> Board;                 // parent of the arrangement; holds nothing else
    const SO_Dinosaur* DinoData = nullptr;                // replaced by MainGame's species when there is one
    engine::Ref<engine::AudioSource> _Audiosource;
    std::shared_ptr<engine::AudioClip> bonesFallClip;     // the bones falling onto the board
    engine::Ref<engine::GameObject> Celebration;          // the victory overlay, inactive until the end
    engine::Event<> PuzzleGameDone;                       // raised by EndGame
    engine::Event<> GameDone;                             // raised by EndGame, after PuzzleGameDone
    // A fresh overlay for each puzzle when the scene runs alone: an overlay shows only once.
    engine::Template celebrationTemplate;

    // --- State ---
    std::vector<engine::Ref<engine::Transform>> slots;    // the silhouette's children, in child order
    int piecesDone = 0;
    float _timeAtStartMiniGame = 0;                       // engine time at the start, for "time_until_leave"
    engine::Sequence layout;                              // the bones falling and the silhouette fading in

    // --- Puzzle ---
    void StartGame();
    void RestartGame();
    void PieceDone();
    void EndGame();          // PuzzleGameDone, GameDone, then the celebration

    // --- Hub ---
    void CelebrationClosed();

    // --- Analytics ---
    void FirebaseStartMiniGame();
    void FirebaseDoneMiniGame();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    std::string DinoName() const;
    void RenewCelebration();
    bool celebrationUsed_ = false;
};
