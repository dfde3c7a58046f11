/*
 * Builds and runs one round of the puzzle. StartGame clears the last round, creates the silhouette
 * and takes its children as slots, then creates an arrangement whose pieces are bound to those
 * slots by index, so the silhouette has to come first. A piece that snaps in reaches PieceDone
 * through the EventsManager hub, and the last one leads to EndGame and the celebration. Closing
 * that calls CelebrationClosed, which logs the time played and starts the exit in
 * PuzzleAnimations.
 */
#include "game/puzzle/PuzzleGame.h"
#include "game/characters/OneShotOverlay.h"

#include "engine/render/SpriteRenderer.h"
#include "game/puzzle/PuzzleAnimations.h"
#include "game/puzzle/PuzzlePiece.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MinigameEvents.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {
constexpr float kFallHeight = 15;     // world y the bones fall from
constexpr float kFallTime = 1;
constexpr float kFallStagger = 0.1f;
constexpr float kFadeTime = 0.5f;

void DestroyChildren(Transform* t) {
    if (!t) return;
    for (Transform* child : t->children()) Destroy(child->gameObject());
}

// Fades the renderers of `g` (itself and its children) in from nothing to their own alpha.
void FadeIn(Sequence seq, float at, GameObject* g) {
    for (SpriteRenderer* r : g->GetComponentsInChildren<SpriteRenderer>(true))
        seq.At(at, Tweens::Fade(r, 0, kFadeTime, {.ease = Ease::InQuad, .from = From::Value}));
}
}  // namespace

void PuzzleGame::Awake() { Instance = this; }

void PuzzleGame::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::PieceDone, [this] { PieceDone(); });
    EventsManager::Listen(subscriptions, &EventsManager::CelebrationClosed, [this] { CelebrationClosed(); });
}

// --- Puzzle ---

void PuzzleGame::StartGame() {
    RenewCelebration();
    if (GameObject* c = Celebration.get()) c->SetActive(false);
    FirebaseStartMiniGame();

    if (MainGame* game = MainGame::Instance.get()) {
        if (game->_dinoData)
            DinoData = game->_dinoData;
        else
            Log::Warning("PuzzleGame: MainGame has no species; building the scene's own");
    }
    // A layout still running is stopped before the objects it moves are destroyed.
    layout.Kill();
    DestroyChildren(DinoShapePlaceHolder.get());
    piecesDone = 0;
    slots.clear();
    if (!DinoData) {
        Log::Error("PuzzleGame: no species to assemble — set DinoData in the scene or start through MainGame");
        return;
    }
    const Template* shape = DinoData->PuzzleShape.get();
    if (!shape) {
        Log::Error("PuzzleGame: species '" + DinoData->Name + "' has no PuzzleShape template '" + DinoData->PuzzleShape.name + "'");
        return;
    }
    GameObject* silhouette = GameObject::Instantiate(*shape, DinoShapePlaceHolder.get());
    if (!silhouette) return;

    Sequence silhouetteSeq = Tweens::NewSequence();
    // Only the silhouette's own renderer fades here. FadeIn would take the children along, and
    // they follow 0.5 seconds later in the loop below.
    if (auto* r = silhouette->GetComponent<SpriteRenderer>())
        silhouetteSeq.At(0, Tweens::Fade(r, 0, kFadeTime, {.ease = Ease::InQuad, .from = From::Value}));
    for (Transform* child : silhouette->transform()->children()) {
        slots.emplace_back(child);
        FadeIn(silhouetteSeq, kFadeTime, child->gameObject());
    }

    DestroyChildren(Board.get());
    if (DinoData->puzzleShuffles.empty()) {
        Log::Error("PuzzleGame: species '" + DinoData->Name + "' has no puzzleShuffles — nothing to drag");
        return;
    }
    // The pick relies on the range leaving out its upper bound: 3 arrangements give 0, 1 or 2. The
    // check above keeps the range from being empty.
    const auto pick = static_cast<std::size_t>(Random::Range(0, static_cast<int>(DinoData->puzzleShuffles.size())));
    const Template* shuffle = DinoData->puzzleShuffles[pick].get();
    GameObject* arrangement = shuffle ? GameObject::Instantiate(*shuffle, Board.get()) : nullptr;
    if (!arrangement) {
        Log::Error("PuzzleGame: the arrangement '" + DinoData->puzzleShuffles[pick].name + "' is not registered");
        return;
    }
    // A mismatch only warns and the puzzle goes on: pieces beyond the slots get none from Init,
    // while the end still waits for as many pieces as there are slots.
    if (arrangement->transform()->childCount() != static_cast<int>(slots.size()))
        Log::Warning("PuzzleGame: '" + arrangement->name() + "' has " + std::to_string(arrangement->transform()->childCount()) +
                     " pieces for " + std::to_string(slots.size()) + " slots");

    Sequence piecesSeq = Tweens::NewSequence();
    int i = 0;
    for (Transform* child : arrangement->transform()->children()) {
        if (auto* piece = child->gameObject()->GetComponent<PuzzlePiece>())
            piece->Init(i);
        else
            Log::Warning("PuzzleGame: '" + child->gameObject()->name() + "' carries no PuzzlePiece");
        // Each bone starts 0.1 seconds after the one before it: the sixth, i = 5, starts at 0.5
        // and lands at 1.5. The index also advances past a child without a PuzzlePiece, so the
        // others keep the slot of their position.
        const float at = kFallStagger * static_cast<float>(i);
        piecesSeq.At(at, Tweens::MoveY(child, kFallHeight, kFallTime, {.ease = Ease::OutBounce, .from = From::Value}));
        piecesSeq.At(at, Tweens::ShakeRotation(child, {.strength = {0, 0, 360}, .vibrato = 1, .randomness = 1, .fadeOut = true}, kFallTime));
        ++i;
    }

    Ref<PuzzleGame> self(this);
    layout = Tweens::NewSequence();
    layout.CallAt(0, [self] {
        PuzzleGame* g = self.get();
        if (!g) return;
        if (AudioSource* a = g->_Audiosource.get(); a && g->bonesFallClip) {
            a->SetPitch(1.3f);
            a->PlayOneShot(g->bonesFallClip);
        }
    });
    // The silhouette fades in after the last bone has landed, and the previous scene is not
    // unloaded until both are over.
    layout.Then(piecesSeq).Then(silhouetteSeq).OnFinish([] {
        if (MainGame* game = MainGame::Instance.get()) game->UnloadPreviousScene();
    });
}

void PuzzleGame::RestartGame() { StartGame(); }

void PuzzleGame::PieceDone() {
    ++piecesDone;
    // The slots, not the pieces, set the goal: with 5 slots the fifth piece ends the game.
    if (piecesDone >= static_cast<int>(slots.size())) EndGame();
}

void PuzzleGame::EndGame() {
    PuzzleGameDone.Raise();
    GameDone.Raise();
    if (GameObject* c = Celebration.get()) {
        c->SetActive(true);
        // Tells the next StartGame, through RenewCelebration, that this overlay has been shown.
        celebrationUsed_ = true;
    }
}

void PuzzleGame::RenewCelebration() {
    RenewOneShotOverlay(celebrationTemplate, Celebration, celebrationUsed_);
}

// --- Hub ---

void PuzzleGame::CelebrationClosed() {
    FirebaseDoneMiniGame();
    if (auto* anim = GetComponent<PuzzleAnimations>())
        anim->ExitAnimation();
    else
        Log::Error("PuzzleGame: no PuzzleAnimations next to PuzzleGame — the scene cannot hand over");
}

// --- Analytics ---

std::string PuzzleGame::DinoName() const { return MinigameEvents::PlayedDinoName(DinoData); }

void PuzzleGame::FirebaseStartMiniGame() {
    // Each StartGame resets the clock: started at 12 and closed at 75, the log gets 63 seconds,
    // celebration included.
    _timeAtStartMiniGame = Time::time();
    MinigameEvents::LogPlay("puzzle", DinoName());
}

void PuzzleGame::FirebaseDoneMiniGame() {
    MinigameEvents::LogLeave("puzzle", DinoName(), static_cast<double>(Time::time() - _timeAtStartMiniGame));
}
