// The puzzle room's entry (ground and wall rise, the papers pop up on the wall, the pedestal
// drops in, the board and the guide come up, then the puzzle starts) and its exit (everything
// leaves again), after which the scene flow takes over, or the room comes back when the scene
// runs alone.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/tween/Tween.h"

class Tiny;

class PuzzleAnimations : public engine::Component {
public:
    // --- Wiring (set by the scene builder) ---
    float delay = 0.5f;                                   // wait before the entry when the scene runs alone
    engine::Ref<engine::Transform> Ground;
    engine::Ref<engine::Transform> Wall;
    engine::Ref<engine::Transform> Peana;                 // the pedestal
    engine::Ref<engine::Transform> DinoShape;             // the silhouette's holder
    engine::Ref<engine::Transform> PeanaShadow;
    std::vector<engine::Ref<engine::Transform>> Papers;   // pinned about the room
    engine::Ref<engine::Transform> Board;
    engine::Ref<engine::AudioSource> _BaseAudioSource;    // scenery sounds (its own clip and the two below)
    std::shared_ptr<engine::AudioClip> paperClip;
    std::shared_ptr<engine::AudioClip> _baseFallClip;     // the pedestal landing
    engine::Ref<Tiny> _tiny;                              // the guide

    // Times of the entry and the exit with n papers (seconds from their starts).
    static float PaperStart(int i) { return 0.025f * static_cast<float>(i) * static_cast<float>(i + 1); }
    static float PedestalStart(float d, int papers) {
        return papers > 0 ? d + 1.1f + 0.025f * static_cast<float>(papers) * static_cast<float>(papers - 1) : d + 0.8f;
    }
    static float ExitStart(int papers) {
        return papers > 0 ? 0.3f + 0.025f * static_cast<float>(papers) * static_cast<float>(papers - 1) : 0.0f;
    }

    void EntryAnimation();
    void ExitAnimation();
    void SetGuide(engine::GameObject* guide);  // scene builders: the guide's Tiny from its object

    engine::Sequence entrySequence, exitSequence;             // the running choreography (for tests and tools)

protected:
    void Start() override { EntryAnimation(); }

private:
    // Where the scenery stands when the room is in place, so a replayed entry starts from there
    // and not from where the exit left it.
    struct Home {
        engine::Ref<engine::Transform> t;
        engine::Vector3 position, scale;
    };
    void RememberOrRestoreHomes();
    std::vector<Home> homes_;
};
