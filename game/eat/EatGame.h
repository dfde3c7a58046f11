// The feeding: brings in the painted dinosaur and its bowl, takes a dropped food into the bowl,
// lets the dinosaur taste it and, for the food of its diet, shows the unlock card and saves the
// dinosaur. A refused food goes back and the child tries again.
//
// Index
//   Wiring      fields set by the scene builder
//   Feeding     Start (the arrival), FoodDropped, TryFood
//   Analytics   FirebaseStartMiniGame, FirebaseDoneMiniGame
#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/render/Sprite.h"
#include "game/catalogue/SO_Dinosaur.h"

class CanvasUnlock;
class Dinosaur;
class FoodOption;

class EatGame : public engine::Component {
public:
    static constexpr float kWalkInSeconds = 1.0f;
    static constexpr float kBowlDropAfterHandOver = 1.7f;  // the painted dinosaur settles first
    static constexpr float kBowlDropAlone = 1.0f;
    static constexpr float kBowlFallHeight = 10.0f;
    static constexpr float kBowlFallSeconds = 0.6f;
    static constexpr float kTasteAfter = 1.1f;             // from the drop to the tasting
    static constexpr int kEatMilliseconds = 4000;          // chewing before the card

    static inline engine::Ref<EatGame> Instance;

    // --- Wiring (set by the scene builder) ---
    engine::Ref<engine::Transform> _DinoPlaceholder;
    const SO_Dinosaur* _DinoData = nullptr;                // replaced by MainGame's species when there is one
    engine::Ref<engine::Transform> _FoodDestination;       // the puppet's bowl point, set at start
    float dislikeTime = 1.5f;                              // seconds from a refusal to the food's return
    engine::Ref<::CanvasUnlock> CanvasUnlock;              // inactive until the dinosaur has eaten
    engine::Ref<engine::AudioSource> _AudioSource;
    std::shared_ptr<engine::AudioClip> _BowlFallClip;
    std::shared_ptr<engine::AudioClip> _foodInBowlClip;
    // The bowl's front as a mask shape: food in the bowl is hidden behind it.
    std::shared_ptr<engine::Sprite> _BowlFront;

    // --- State ---
    engine::Ref<Dinosaur> _Dinosaur;
    float _timeAtStartMiniGame = 0;
    int tastings = 0;                                       // foods tasted so far (for scripts and tests)

    void FoodDropped(FoodOption* foodOption);
    void TryFood(FoodOption* foodOption);

    void FirebaseStartMiniGame();
    void FirebaseDoneMiniGame();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void BringDinosaur();
    void DropBowl(float after);
    void DressBowl(engine::Transform* bowlArt);
    void Eaten();
    std::string DinoName() const;
};
