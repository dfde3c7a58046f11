#include "game/characters/VictoryCelebration.h"

#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/shell/MainGame.h"

using engine::Log;

// Runs once, the first time the minigame activates the overlay.
void VictoryCelebration::Start() {
    if (auto* group = victoryScene.get()) {
        engine::Canvas* canvas = group->GetComponent<engine::Canvas>();
        if (!canvas) canvas = group->GetComponentInParent<engine::Canvas>();
        if (canvas)
            canvas->SetWorldCamera(engine::Camera::main());
        else
            Log::Warning("VictoryCelebration: victoryScene has no Canvas; the overlay keeps its camera");
    } else {
        Log::Warning("VictoryCelebration: victoryScene is not set — wire the overlay's CanvasGroup in its template");
    }

    if (EventsManager* hub = EventsManager::Instance.get()) hub->CelebrationOpen.Raise();

    // The next minigame loads in the background while the child watches the confetti.
    if (MainGame* game = MainGame::Instance.get()) game->WarmUpNextScene();

    AutoClose_Coroutine = StartCoroutine(AutoClose());
}

engine::Routine VictoryCelebration::AutoClose() {
    co_await engine::WaitForSeconds{autocloseTime};
    // Not stopped by an early close: by now `closing` is set and this does nothing.
    NextScene();
}

void VictoryCelebration::NextScene() {
    if (closing) return;
    closing = true;

    for (auto& ref : particles)
        if (auto* p = ref.get()) p->Stop();

    engine::CanvasGroup* group = victoryScene.get();
    if (!group) {
        // Without a canvas to fade, still hand over, or the minigame would wait for ever.
        FinishClosing();
        return;
    }
    engine::Ref<VictoryCelebration> self(this);
    engine::Tweens::Fade(group, 0.0f, 1.0f).OnFinish([self] {
        if (self) self->FinishClosing();
    });
    StartCoroutine(StopDrawingOnceUnseen());
}

// The fade eases out, so its last quarter second leaves the overlay's pictures too faint to tell
// from the scene beneath (a few levels of 255), yet each costs as much to draw as at full
// strength. A picture stops being drawn once it is that faint: the soft wash early, the rays and
// the star in the last frames.
engine::Routine VictoryCelebration::StopDrawingOnceUnseen() {
    while (closing) {
        engine::CanvasGroup* group = victoryScene.get();
        if (!group || !group->gameObject()->activeInHierarchy()) co_return;
        const float alpha = group->alpha();
        for (engine::Graphic* g : group->gameObject()->GetComponentsInChildren<engine::Graphic>())
            if (g->enabled() && alpha * g->drawColor().a < kUnseenAlpha) {
                g->SetEnabled(false);
                unseen_.emplace_back(g);
            }
        co_await engine::NextFrame{};
    }
}

void VictoryCelebration::FinishClosing() {
    engine::Ref<VictoryCelebration> self(this);
    if (EventsManager* hub = EventsManager::Instance.get()) hub->CelebrationClosed.Raise();
    if (!self) return;  // a listener took the overlay away with its scene
    if (auto* group = victoryScene.get()) group->SetAlpha(1.0f);
    gameObject()->SetActive(false);
    for (const engine::Ref<engine::Graphic>& g : unseen_)
        if (g) g->SetEnabled(true);
    unseen_.clear();
}
