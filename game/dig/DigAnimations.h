// The dig site's entry (base and backpack rise, the guide jumps up, the pickaxe flies in
// spinning and bites the ground) and its exit (everything drops away), after which the scene
// flow takes over, or the dig starts again when the scene runs alone.
#pragma once
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"

class Tiny;

class DigAnimations : public engine::Component {
public:
    // --- Wiring (set by the scene builder) ---
    engine::Ref<engine::Transform> Base;               // the base of the dig site
    engine::Ref<engine::AudioSource> _BaseAudioSource;  // the base rising (its own clip)
    engine::Ref<engine::Transform> BackPack;           // the backpack's art
    engine::Ref<engine::Transform> PikeAxe;            // first child: the effect shown on landing
    engine::Ref<engine::AudioSource> _PikeAxeAudioSource;  // whoosh of the spinning pickaxe (its own clip)
    std::shared_ptr<engine::AudioClip> pikeEndClip;    // the pickaxe landing
    engine::Ref<Tiny> _Tiny;                           // the guide

    void EntryAnimation();
    void ExitAnimation();

    // Scene builders: takes the guide's Tiny from its object (null when it has none).
    void SetGuide(engine::GameObject* guide);

protected:
    void Start() override { EntryAnimation(); }
};
