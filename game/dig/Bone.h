// One buried bone: it watches its own patch of earth, reports itself once three quarters of
// the patch are scratched away, and asks for a hint when nobody has scratched a buried bone
// for a while.
#pragma once
#include <memory>

#include "engine/core/Core.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scratch/ScratchCard.h"

class EventsManager;

class Bone : public engine::Component {
public:
    static constexpr float kUncoveredAt = 0.75f;    // erased share of the patch that frees the bone
    static constexpr float kHintWait = 5.0f;        // seconds without scratching before a hint (plus 0..1)

    // --- Wiring (set by the template) ---
    engine::Ref<engine::SpriteRenderer> _boneRenderer;  // draws the bone
    engine::Ref<engine::ScratchCard> _dirtProgress;     // the bone's own patch of earth
    engine::Event<> boneDiscovered;                     // raised when uncovered; may be empty

    // --- State ---
    bool done = false;                   // uncovered; later reports are ignored
    engine::Coroutine _scratchMeCoroutine;  // the running hint loop

    void Initialize(std::shared_ptr<engine::Sprite> boneSprite);  // shows the sprite, starts the hints
    void OnEraseProgress(float progress);
    void RestartScratchTutorial();       // the hint wait starts over
    engine::Routine ScratchMeLoop();
    void RemoveMyself();                 // a new dig starts: this bone goes

protected:
    void OnEnable() override;

private:
};
