// The excavation: buries one bone per bone sprite of the species, plays the digging sound and
// particles, sends each uncovered bone flying into the backpack and shows the celebration
// after the last landing. Alone in a scene (no MainGame) it digs again after each celebration.
//
// Index
//   Wiring      fields set by the scene builder (the scene's own data)
//   Dig         StartDigGame, SpawnBones, RestartGame, EndGame
//   Scratching  Onprogress, OnBeginDrag/OnDrag/OnEndDrag
//   Hub         BoneDone, CelebrationClosed
//   Analytics   FirebaseStartMiniGame, FirebaseDoneMiniGame
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/scratch/ScratchCard.h"
#include "game/catalogue/SO_Dinosaur.h"

namespace engine {
class Camera;
class Sprite;
}
class Bone;
class BonesBackpack;
class EventsManager;

class DigGame : public engine::Component,
                public engine::IBeginDragHandler,
                public engine::IDragHandler,
                public engine::IEndDragHandler,
                public engine::IPointerClickHandler {
public:
    static constexpr int kMaxTries = 50000;          // placement tries per bone before giving up
    static constexpr int kButtonTries = 2000;        // of which the first also keep clear of the buttons
    static constexpr float kBoneSpacing = 1.2f;      // world units between bones of one dig
    static constexpr float kKeepAway = 2.5f;         // world units from the backpack and the guide
    static constexpr float kBonePixelsPerUnit = 256; // bone art (512-px documents) about two units across

    // --- Wiring (set by the scene builder) ---
    engine::Ref<engine::GameObject> digParticles;             // particles under the finger (itself and children)
    engine::Template Bone;                                     // one buried bone: Bone, sprite, own patch
    engine::Ref<BonesBackpack> backPack;
    const SO_Dinosaur* _dinoData = nullptr;                    // replaced by MainGame's species when there is one
    engine::Ref<engine::AudioSource> _ProgressAudio;          // digging sounds
    engine::Ref<engine::AudioSource> _MainAudioSource;        // bone sounds
    std::shared_ptr<engine::AudioClip> boneDoneClip;          // a bone is uncovered
    std::shared_ptr<engine::AudioClip> boneInBagClip;         // a bone lands in the backpack
    std::vector<std::shared_ptr<engine::AudioClip>> digSounds;  // one at random each time; not empty
    std::vector<engine::Ref<engine::ScratchCard>> scratchCardsDirt;  // earth layers; the first drives the sound
    engine::Ref<engine::GameObject> Celebration;              // the victory overlay, inactive until the end
    engine::Ref<engine::Transform> tinyTransform;             // the guide; no bone is buried near it
    // Paddings are screen pixels at 1080 pixels of height and scale with the screen.
    float SidesPadding = 200;                                  // kept free left and right
    float TopPadding = 200;                                    // kept free at the top
    float DownPadding = 200;                                   // kept free above the lower quarter
    float boneSpacing = kBoneSpacing;                          // world units between bones (their patches' reach)
    engine::Rect boneArea{};                                   // world area bones may lie in; empty: anywhere on screen
    engine::Event<> BoneDiscovered;                            // a bone is uncovered
    engine::Event<> BoneInBackPack;                            // a bone has landed
    engine::Event<> GameDone;                                  // raised by EndGame
    // A fresh overlay for each dig when the scene runs alone: an overlay shows only once.
    engine::Template celebrationTemplate;

    // --- State ---
    engine::Ref<engine::Camera> _MainCamera;
    int totalBones = 0;
    int bonesDone = 0;
    float _timeAtStartMiniGame = 0;  // engine time at the start, for "time_until_leave"

    // --- Dig ---
    void StartDigGame();
    void SpawnBones();
    void RestartGame();   // the scene alone: entry again, earth back, a new dig
    void EndGame();       // GameDone, then the celebration

    // --- Scratching ---
    void Onprogress(float progress);
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;  // a tap on the earth: a puff of dust
    int puffs = 0;

    // --- Hub ---
    void BoneDone(::Bone* bone);
    void CelebrationClosed();

    // --- Analytics ---
    void FirebaseStartMiniGame();
    void FirebaseDoneMiniGame();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    engine::Vector2 PointerWorld(const engine::PointerEventData& eventData) const;
    void PlayParticles(bool play);
    std::string DinoName() const;
    const std::vector<std::shared_ptr<engine::Sprite>>& BoneSprites();
    bool UnderTheButtons(engine::Camera* cam, engine::Vector3 at, float reach) const;
    void RenewCelebration();

    std::vector<std::shared_ptr<engine::Sprite>> artSprites_;  // made from BoneArt when Bones is empty
    const SO_Dinosaur* artFor_ = nullptr;
    bool celebrationUsed_ = false;
    bool silentWarned_ = false;  // shown in this scene; an overlay shows only once
};
