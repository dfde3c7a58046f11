// The hint hand: shows over a buried bone that asks for help and mimes scratching for two
// seconds; any scratch over a buried bone sends it away at once.
#pragma once
#include "engine/core/Core.h"
#include "engine/render/SpriteRenderer.h"

class EventsManager;

class TutorialHand : public engine::Component {
public:
    static constexpr int kShowMilliseconds = 2000;  // real time, a timer rather than frames

    // --- Wiring ---
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;  // the image; its transform carries the scale

    // --- State ---
    bool scratching = false;  // the hand is showing

    void ScratchBone(engine::Vector2 position);  // shows the hand there unless it already shows
    void StopScratching();

protected:
    void Start() override;
    void OnEnable() override;

private:
    static engine::Task HideLater(engine::Ref<TutorialHand> hand);
};
