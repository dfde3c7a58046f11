/*
 * Follows one drag from grab to drop. OnBeginDrag saves how the bone lies and moves it under its
 * slot, OnDrag sends it after the pointer with a short tween that the next event replaces, and
 * OnEndDrag either snaps it in or plays it back to the saved state. Init has to bind the slot
 * first; without one the bone can still be dragged but does not snap. A snap is reported through
 * the EventsManager hub, where PuzzleGame counts it.
 */
#include "game/puzzle/PuzzlePiece.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/shell/EventsManager.h"

using namespace engine;

namespace {
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.y}, {b.x, b.y}); }
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}
}  // namespace

void PuzzlePiece::Awake() { Renderer(); }

SpriteRenderer* PuzzlePiece::Renderer() {
    if (!BoneRenderer && bone) BoneRenderer = bone->gameObject()->GetComponent<SpriteRenderer>();
    return BoneRenderer.get();
}

void PuzzlePiece::Play(const std::shared_ptr<AudioClip>& clip, float volume) {
    if (AudioSource* a = _AudioSource.get(); a && clip) a->PlayOneShot(clip, volume);
}

void PuzzlePiece::Init(int index) {
    done = false;
    slot = nullptr;
    PuzzleGame* game = PuzzleGame::Instance.get();
    if (!game || index < 0 || index >= static_cast<int>(game->slots.size())) {
        Log::Warning("PuzzlePiece: no slot " + std::to_string(index) + " for '" + gameObject()->name() +
                     "' — the silhouette needs one slot per piece");
        return;
    }
    slot = game->slots[static_cast<std::size_t>(index)];
}

void PuzzlePiece::OnBeginDrag(PointerEventData&) {
    if (done) return;
    Transform* b = bone.get();
    if (!b) return;
    Play(pickPieceClip);
    // The pose is read before the bone changes parent, because the local scale depends on the
    // parent and the tweens below alter the rest.
    const Vector3 p = b->position();
    const Vector3 r = b->eulerAngles();
    beginDragPosition = {p.x, p.y};
    beginDragRotation = {Wrap360(r.x), Wrap360(r.y), Wrap360(r.z)};
    beginDragScale = b->localScale();
    if (SpriteRenderer* sr = Renderer()) beginDragLayer = sr->sortingLayerName();
    beginDragParent = b->parent();
    if (Transform* s = slot.get()) {
        b->SetParent(s, true);
        // Under the slot, a local rotation of zero is the slot's own orientation, so the bone
        // turns to fit while it is held.
        grabTurn_ = Tweens::RotateLocal(b, {0, 0, 0}, kMoveTime, {.ease = Ease::OutQuad});
    }
    grabScale_ = Tweens::Scale(b, kHeldScale, kMoveTime, {.ease = Ease::OutQuad});
    if (SpriteRenderer* sr = Renderer()) sr->SetSortingLayerName("Dragging");
}

void PuzzlePiece::OnDrag(PointerEventData& eventData) {
    if (done) return;
    Camera* cam = Camera::main();
    Transform* b = bone.get();
    if (!cam || !b) return;
    Vector3 w = cam->ScreenToWorldPoint({eventData.position.x, eventData.position.y, 0});
    // Held above the finger, so the child sees the piece and not their fingertip.
    float h = 0;
    if (SpriteRenderer* sr = Renderer(); sr && sr->sprite()) h = sr->sprite()->localMax().y;
    SetPosition({w.x, w.y + h, 0}, b, Ease::OutQuad);
}

void PuzzlePiece::SetPosition(Vector3 position, Transform* tweenTarget, Ease ease) {
    Camera* cam = Camera::main();
    if (!cam || !tweenTarget) return;
    // In a view reaching from y -5 to 5, the limits 0.15 and 0.9 become -3.5 and 4.
    const Vector3 lo = cam->ViewportToWorldPoint({kLeft, kBottom, 0});
    const Vector3 hi = cam->ViewportToWorldPoint({kRight, kTop, 0});
    const float x = std::clamp(position.x, lo.x, hi.x);
    const float y = std::clamp(position.y, lo.y, hi.y);
    follow_.Kill();
    follow_ = Tweens::Move(tweenTarget, {x, y, 0}, kFollowTime, {.ease = ease});
}

void PuzzlePiece::OnEndDrag(PointerEventData&) {
    if (done) return;
    Transform* b = bone.get();
    if (!b) return;
    // The follow move is stopped before the distance is measured, or it would pull against the
    // snap or the return.
    follow_.Kill();
    Transform* s = slot.get();
    // Without its place (gone with an old silhouette) the piece stays where it was let go.
    if (!s) return;
    // Exactly 1.5 is a miss: an offset of (0.9, 1.2) goes back, while one of (0.9, 1.1), about
    // 1.42, snaps in.
    if (PlanarDistance(b->position(), s->position()) >= kSnapDistance) {
        Play(dropPieceClip);
        // After a quick drop the grab tweens may still be running and would fight the turn and
        // scale back.
        grabTurn_.Kill();
        grabScale_.Kill();
        b->SetParent(beginDragParent.get(), true);
        Ref<PuzzlePiece> self(this);
        const std::string layer = beginDragLayer;
        Tweens::Move(b, {beginDragPosition.x, beginDragPosition.y, 0}, kMoveTime, {.ease = Ease::OutQuad})
            .OnFinish([self, layer] {
                if (PuzzlePiece* p = self.get())
                    if (SpriteRenderer* sr = p->Renderer()) sr->SetSortingLayerName(layer);
            });
        Tweens::Rotate(b, beginDragRotation, kMoveTime, {.ease = Ease::OutQuad});
        Tweens::Scale(b, beginDragScale, kMoveTime, {.ease = Ease::OutQuad});
        return;
    }
    // Set before the move, so a new drag during its 0.2 seconds is ignored. The grab's turn is
    // left to finish, which brings the bone to the slot's rotation even after a quick drop.
    done = true;
    Ref<PuzzlePiece> self(this);
    Tweens::Move(b, s->position(), kMoveTime, {.ease = Ease::OutQuad}).OnFinish([self] {
        if (PuzzlePiece* p = self.get()) p->OnSnapped();
    });
    Tweens::Scale(b, 1.0f, kMoveTime, {.ease = Ease::OutQuad});
}

void PuzzlePiece::OnSnapped() {
    if (SpriteRenderer* sr = Renderer()) sr->SetSortingLayerName(beginDragLayer);
    PieceDone.Raise();
    Play(pieceDoneClip, 0.5f);
    // Raised last, after the piece's own event and sound, since the final piece makes PuzzleGame
    // end the game.
    if (EventsManager* hub = EventsManager::Instance.get()) hub->PieceDone.Raise();
}
