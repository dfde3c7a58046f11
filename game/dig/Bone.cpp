/*
 * Turns the scratching of one patch into a single report that the bone is free. Progress from the
 * bone's own ScratchCard reaches OnEraseProgress, which tells the hub about the scratching and, at
 * kUncoveredAt, sets done and raises boneDiscovered and the hub's boneDone. Beside that runs a
 * hint loop, which RestartScratchTutorial starts afresh.
 */
#include "game/dig/Bone.h"

#include "game/shell/EventsManager.h"

using namespace engine;

void Bone::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::DigGameStart, [this] { RemoveMyself(); });
    // This comes through the hub, so scratching at one bone restarts the hint wait of every
    // listening bone.
    EventsManager::Listen(subscriptions, &EventsManager::boneScrathcing, [this] { RestartScratchTutorial(); });
    if (ScratchCard* patch = _dirtProgress.get()) {
        subscriptions.Add(patch, &ScratchCard::onProgress, [this](float p) { OnEraseProgress(p); });
    } else {
        Log::Warning("Bone: _dirtProgress is not set — the bone template needs its own ScratchCard patch");
    }
}

void Bone::Initialize(std::shared_ptr<Sprite> boneSprite) {
    if (SpriteRenderer* r = _boneRenderer.get()) r->SetSprite(std::move(boneSprite));
    RestartScratchTutorial();
}

void Bone::OnEraseProgress(float progress) {
    if (done) return;
    if (EventsManager* hub = EventsManager::Instance.get()) hub->boneScrathcing.Raise();
    // A report of 0.74 only puts the hints off; 0.75 frees the bone.
    if (progress < kUncoveredAt) return;

    done = true;
    // The rest of the patch goes at once; its own progress report comes back here and is ignored.
    if (ScratchCard* patch = _dirtProgress.get()) patch->Fill();
    if (SpriteRenderer* r = _boneRenderer.get()) r->SetSortingLayerName("DigDone");
    boneDiscovered.Raise();
    if (EventsManager* hub = EventsManager::Instance.get()) hub->boneDone.Raise(this);
}

void Bone::RestartScratchTutorial() {
    if (_scratchMeCoroutine) StopCoroutine(_scratchMeCoroutine);
    _scratchMeCoroutine = {};
    // An inactive bone (in the backpack) runs no routines.
    if (!isActiveAndEnabled()) return;
    // The old loop was stopped above, so a bone never runs two and its hints do not double.
    _scratchMeCoroutine = StartCoroutine(ScratchMeLoop());
}

Routine Bone::ScratchMeLoop() {
    while (true) {
        // Bones restarted by the same event would all ask at once; the random part spreads them
        // over 5 to 6 seconds.
        co_await WaitForSeconds{kHintWait + Random::value()};
        Vector3 p = transform()->position();
        if (EventsManager* hub = EventsManager::Instance.get()) hub->ScratchMe.Raise(Vector2{p.x, p.y});
    }
}

void Bone::RemoveMyself() {
    StopAllCoroutines();
    _scratchMeCoroutine = {};
    Destroy(gameObject());
}
