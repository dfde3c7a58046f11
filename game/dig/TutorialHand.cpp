/*
 * Shows the hint image over a point sent through the hub, swings it there, and shrinks it away on
 * a timer or on the hub's scratching event. The flag "scratching" spans the showing: it blocks a
 * second hint and is cleared as soon as the hand starts to leave.
 */
#include "game/dig/TutorialHand.h"

#include <chrono>

#include "engine/tween/Tween.h"
#include "game/shell/EventsManager.h"

using namespace engine;

void TutorialHand::Start() {
    if (SpriteRenderer* r = _spriteRenderer.get()) r->SetEnabled(false);
}

void TutorialHand::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::ScratchMe, [this](Vector2 p) { ScratchBone(p); });
    EventsManager::Listen(subscriptions, &EventsManager::boneScrathcing, [this] { StopScratching(); });
}

void TutorialHand::ScratchBone(Vector2 position) {
    if (scratching) return;  // already showing at another bone
    scratching = true;
    Transform* hand = transform();
    hand->SetPosition({position.x, position.y, 0});
    if (SpriteRenderer* r = _spriteRenderer.get()) {
        r->SetEnabled(true);
        Transform* image = r->transform();
        // A shrink still running from the last hint must not hide this one when it ends.
        Tweens::KillTweensOf(image);
        image->SetLocalScale({0, 0, 0});
        Tweens::Scale(image, 1.0f, 0.3f, {.ease = Ease::OutBack});
    }
    // The swing is centred on the requested point: for (2, 3) the hand moves between (1.5, 2.5)
    // and (2.5, 3.5).
    const Vector3 p = hand->position();
    hand->SetPosition(p - Vector3{0.5f, 0.5f, 0});
    Tweens::Move(hand, {1, 1, 0}, 0.2f,
                 {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo, .relative = true});
    HideLater(Ref<TutorialHand>(this));
}

Task TutorialHand::HideLater(Ref<TutorialHand> hand) {
    co_await Delay(std::chrono::milliseconds(kShowMilliseconds));
    if (TutorialHand* h = hand.get()) h->StopScratching();
}

void TutorialHand::StopScratching() {
    if (!gameObject() || !gameObject()->alive()) return;
    scratching = false;
    // The swing loops endlessly, so it has to be killed here; nothing else would end it.
    Tweens::KillTweensOf(gameObject());
    SpriteRenderer* r = _spriteRenderer.get();
    if (!r) return;
    Ref<TutorialHand> self(this);
    // The renderer is switched off only after the shrink, and the Ref covers a hand destroyed
    // meanwhile.
    Tweens::Scale(r->transform(), 0.0f, 0.2f, {.ease = Ease::InBack}).OnFinish([self] {
        TutorialHand* h = self.get();
        if (!h) return;
        Tweens::KillTweensOf(h->gameObject());
        if (SpriteRenderer* sr = h->_spriteRenderer.get()) sr->SetEnabled(false);
    });
}
