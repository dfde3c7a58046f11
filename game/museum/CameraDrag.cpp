/*
 * Moves the camera with the finger, then decides at release which habitat it settles on. Each drag
 * event shifts the camera and stores its horizontal delta; the mean of the stored deltas is the
 * swipe strength. The museum changes its current habitat and lays out the neighbours, after which
 * the camera glides to the current one. Both kinds of movement raise the hub's CameraDrag
 * notification.
 */
#include "game/museum/CameraDrag.h"

#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/museum/Bioma.h"
#include "game/museum/Museum.h"
#include "game/shell/EventsManager.h"

using namespace engine;

void CameraDrag::RaiseCameraDrag() {
    if (EventsManager* hub = EventsManager::Instance.get())
        if (hub->CameraDrag.HasHandlers()) hub->CameraDrag.Raise();
}

void CameraDrag::Awake() {
    RegisterLatest(Instance, this);
    mainCamera = Camera::main();
}

void CameraDrag::Start() {
    // The surface stays in view wherever the camera goes.
    if (Camera* cam = Cam())
        if (transform()->parent() != cam->transform()) transform()->SetParent(cam->transform(), false);
}

Camera* CameraDrag::Cam() {
    if (!mainCamera) mainCamera = Camera::main();
    return mainCamera.get();
}

void CameraDrag::Push(float delta) {
    // Dropping the oldest as each new one arrives keeps the window at its initial length of three.
    if (!dragDelta.empty()) dragDelta.erase(dragDelta.begin());
    dragDelta.push_back(delta);
}

void CameraDrag::OnBeginDrag(PointerEventData& e) {
    Camera* cam = Cam();
    if (!cam) return;
    // A glide still running would pull the camera away from the finger.
    Tweens::KillTweensOf(cam->transform());
    const RaycastResult& hit = e.pointerCurrentRaycast;
    BeginDragPosition = hit.isValid() && !hit.isUI ? hit.worldPosition.x
                                                   : cam->ScreenToWorldPoint({e.position.x, e.position.y, 0}).x;
}

void CameraDrag::OnDrag(PointerEventData& e) {
    Camera* cam = Cam();
    if (!cam) return;
    const RaycastResult& hit = e.pointerCurrentRaycast;
    const float x = hit.isValid() && !hit.isUI ? hit.worldPosition.x
                                               : cam->ScreenToWorldPoint({e.position.x, e.position.y, 0}).x;
    Push(e.delta.x);
    Transform* t = cam->transform();
    const Vector3 p = t->position();
    // Grabbed at 3 with the finger now over 5, the camera moves by -2, which brings 3 back under
    // the finger.
    t->SetPosition({p.x + (BeginDragPosition - x), p.y, p.z});
    RaiseCameraDrag();
}

void CameraDrag::OnEndDrag(PointerEventData& e) {
    Push(e.delta.x);
    // Deltas of -40, -60 and -80 average -60, beyond the default -50, and so ask for the next
    // habitat.
    float m = 0;
    for (float d : dragDelta) m += d;
    m /= dragDelta.empty() ? 1.0f : static_cast<float>(dragDelta.size());

    Camera* cam = Cam();
    Museum* museum = Museum::Instance.get();
    if (!cam || !museum) return;
    Transform* t = cam->transform();
    // A swipe moves on only when the camera already lies past the current habitat's centre in
    // the swipe's direction, so a swipe that fights the camera's position does not switch.
    if (Bioma* current = museum->GetCurrentBioma(); current && m < -ForceToSwitch && current->transform()->position().x < t->position().x)
        museum->SetNextBioma();
    if (Bioma* current = museum->GetCurrentBioma(); current && m > ForceToSwitch && current->transform()->position().x > t->position().x)
        museum->SetPreviousBioma();
    Bioma* target = museum->GetCurrentBioma();
    if (!target) return;
    // Copies for the callback, so that it does not depend on this component still existing.
    Ref<AudioSource> source = _AudioSource;
    std::shared_ptr<AudioClip> clip = _SwipClip;
    Tweens::MoveX(t, target->transform()->position().x, panSpeed)
        .OnStep([] { RaiseCameraDrag(); })
        .OnBegin([source, clip] {
            if (source && clip) source->PlayOneShot(clip);
        });
}
