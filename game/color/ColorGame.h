// The colouring: the revived dinosaur is painted area by area from the palette; after three
// areas painted with a real colour the finish button shows, and the living, painted dinosaur
// is handed to the controller for the feeding scene. Alone in a scene (no MainGame) it starts
// a new colouring after each celebration.
//
// Index
//   Wiring      fields set by the scene builder (the scene's own data)
//   Colouring   StartGame, ColorSelected, ApplyColor, GameDone
//   End         EndAnimation, CelebrationClosed
//   Analytics   FirebaseStartMiniGame, FirebaseDoneMiniGame
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/render/ParticleSystem.h"
#include "game/catalogue/SO_Dinosaur.h"

class Dinosaur;
class Tiny;

class ColorGame : public engine::Component {
public:
    static inline engine::Ref<ColorGame> Instance;           // the scene's controller, reached by the buttons

    // --- Wiring (set by the scene builder) ---
    const SO_Dinosaur* DinoData = nullptr;                   // replaced by MainGame's species when there is one
    engine::Ref<engine::Transform> _dinoPlaceholder;         // parent of the puppet
    engine::Ref<engine::Transform> colorsParent;             // child i is the button of colour index i
    engine::Ref<engine::Transform> Selector;                 // sits on the selected button
    std::vector<engine::Color> colors;                       // entry i: colour of button i
    engine::Ref<engine::Transform> _base;                    // the stand under the dinosaur
    engine::Ref<engine::Transform> bigCloud;                 // parent of the cloud pieces
    engine::Ref<engine::Transform> doneButton;               // carries a ColorDoneButton
    engine::Ref<engine::Transform> dinoDoneBackground;       // the burst behind the finished dinosaur
    float burstRadius = 0;                                   // its opaque disc at scale 1, world units
    std::vector<engine::Ref<engine::Transform>> underBurst;  // what it hides once grown over the view
    engine::Ref<engine::GameObject> Celebration;             // the victory overlay, inactive until the end
    engine::Ref<engine::AudioSource> _AudioSource;           // plays every sound of the scene
    std::shared_ptr<engine::AudioClip> _swordSwing;          // the stand rising
    std::shared_ptr<engine::AudioClip> _buttonPop;           // buttons, clouds, selector, dinosaur
    std::shared_ptr<engine::AudioClip> _PaintClip;           // painting
    engine::Ref<Tiny> _Tiny;                                 // the guide
    // A fresh overlay for each colouring when the scene runs alone: an overlay shows only once.
    engine::Template celebrationTemplate;
    engine::Ref<engine::ParticleSystem> paintSplash;         // paint drops thrown off a painted area; may be unset

    // --- State ---
    bool endAnimation = false;                               // painting is locked
    engine::Ref<Dinosaur> _dinosaur;                         // the puppet being coloured
    std::vector<int> areasSelected;                          // distinct areas painted with a colour other than 0
    int currentColor = 0;                                    // selected colour index
    bool gameDone = false;                                   // the finish button has been shown
    float _timeAtStartMiniGame = 0;                          // engine time at the start, for "time_until_leave"

    // --- Colouring ---
    void StartGame();
    // Grown over the whole view, the burst hides the scenery and palette: they are not drawn
    // then (their renderers are turned off, and back on for the next colouring).
    void HideUnderBurst(bool hide);
    void ColorSelected(int colorIndex);
    void ApplyColor(int areaSelected);
    void GameDone();                                         // shows the finish button once

    // --- End ---
    void EndAnimation();                                     // once per colouring, however often it is asked
    void CelebrationClosed();

    // --- Analytics ---
    void FirebaseStartMiniGame();
    void FirebaseDoneMiniGame();

    // Every sound of the scene goes through here: `clip` once on _AudioSource at `pitch`.
    void PlayOnce(float pitch, const std::shared_ptr<engine::AudioClip>& clip);
    engine::Event<float, const engine::AudioClip*> SoundPlayed;  // raised by PlayOnce: pitch, clip

    // The pitch of the paint sound for a colour: the palette rises from left to right.
    static float PaintPitch(int colorIndex) { return 0.8f + 0.06f * static_cast<float>(colorIndex); }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;

private:
    void PlayIntro();
    void Splash(int area, engine::Color color);
    void RenewCelebration();
    std::string DinoName() const;
    static engine::Task EndRoutine(engine::Ref<ColorGame> self);  // the end's steps, with its real-time wait

    bool celebrationUsed_ = false;  // shown in this scene; an overlay shows only once
    bool guideHomeKnown_ = false;   // where the guide stands, so a new colouring finds it there
    engine::Vector3 guideHome_;
    std::vector<engine::Ref<engine::Renderer>> hiddenUnderBurst_;   // turned off by HideUnderBurst
};
