// One bone of the puzzle, lying on the board until a child drags it onto its own place in the
// silhouette. Let go near that place it snaps in for good; anywhere else it goes back to where
// the drag began, as it was.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

class PuzzlePiece : public engine::Component,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
public:
    static constexpr float kSnapDistance = 1.5f;   // world units: closer than this is a hit
    static constexpr float kMoveTime = 0.2f;       // picking up, snapping in, going back
    static constexpr float kFollowTime = 0.1f;     // the piece trails the finger by this much
    static constexpr float kHeldScale = 1.03f;     // a held piece looks lifted
    // The part of the view a dragged piece stays in (viewport units).
    static constexpr float kLeft = 0.1f, kRight = 0.9f, kBottom = 0.15f, kTop = 0.9f;

    // --- Wiring (set by the template) ---
    engine::Ref<engine::Transform> bone;                 // the piece's art, the part that moves
    engine::Ref<engine::SpriteRenderer> BoneRenderer;    // on `bone`; found when created
    engine::Ref<engine::AudioSource> _AudioSource;
    std::shared_ptr<engine::AudioClip> pickPieceClip;    // a drag begins
    std::shared_ptr<engine::AudioClip> dropPieceClip;    // a drop misses
    std::shared_ptr<engine::AudioClip> pieceDoneClip;    // the piece has snapped in
    engine::Event<> PieceDone;                           // the piece has snapped in; may be empty

    // --- State ---
    engine::Ref<engine::Transform> slot;                 // the piece's own place, from Init
    bool done = false;                                   // placed: every drag is ignored
    engine::Ref<engine::Transform> beginDragParent;
    engine::Vector2 beginDragPosition;                   // world x, y
    engine::Vector3 beginDragRotation;                   // world Euler angles, degrees in [0, 360)
    engine::Vector3 beginDragScale;                      // local
    std::string beginDragLayer;

    void Init(int index);  // binds the piece to slot `index` of the puzzle
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // Moves `tweenTarget` towards `position`, kept inside the draggable part of the view.
    void SetPosition(engine::Vector3 position, engine::Transform* tweenTarget, engine::Ease ease);

protected:
    void Awake() override;

private:
    engine::SpriteRenderer* Renderer();
    void Play(const std::shared_ptr<engine::AudioClip>& clip, float volume = 1);
    void OnSnapped();

    engine::Tween follow_;              // the latest move after the finger
    engine::Tween grabTurn_, grabScale_;
};
