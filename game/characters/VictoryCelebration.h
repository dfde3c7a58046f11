// The overlay that ends a won minigame: it warms up the next scene while it plays, closes by
// itself after a short while and tells the minigame through the hub once it has faded out.
// An overlay serves one minigame run: it shows once and closes once.
#pragma once
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/CanvasGroup.h"
#include "game/shell/EventsManager.h"

class VictoryCelebration : public engine::Component {
public:
    // --- Wiring and tuning (set by the template) ---
    float autocloseTime = 2.5f;                               // seconds of game time until it closes itself
    engine::Ref<engine::CanvasGroup> victoryScene;            // the overlay's canvas; faded out on closing
    std::vector<engine::Ref<engine::ParticleSystem>> particles;  // confetti, stars

    // --- State ---
    bool closing = false;                                     // set once closing has begun; never cleared
    engine::Coroutine AutoClose_Coroutine;                    // the auto-close routine

    // Fades the overlay out and raises CelebrationClosed when done; later calls do nothing.
    void NextScene();

protected:
    void Start() override;  // the overlay is shown: see the .cpp

private:
    static constexpr float kUnseenAlpha = 0.02f;  // a fading picture this faint is no longer drawn
    engine::Routine AutoClose();
    engine::Routine StopDrawingOnceUnseen();
    void FinishClosing();

    std::vector<engine::Ref<engine::Graphic>> unseen_;  // switched off by the fade; back on when it ends
};
