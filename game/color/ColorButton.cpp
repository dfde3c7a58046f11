/*
 * Makes the palette a single choice through the hub. The touched button raises ColorSelected with
 * its index, every enabled button hears it, and an enlarged one with another index shrinks back.
 */
#include "game/color/ColorButton.h"

#include "engine/input/Collider2D.h"
#include "engine/tween/Tween.h"
#include "game/color/ColorGame.h"
#include "game/shell/EventsManager.h"

using namespace engine;

void ColorButton::Awake() {
    // Kept as the size to shrink back to, so it must be read before any tween changes the scale.
    InitScale = transform()->localScale();
    // Touchable only once it has popped in (the intro turns it on).
    if (auto* c = GetComponent<Collider2D>()) c->SetEnabled(false);
}

void ColorButton::Start() { ColorIndex = transform()->GetSiblingIndex(); }

void ColorButton::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::ColorSelected, [this](int i) { ColorSelected(i); });
}

void ColorButton::OnPointerEnter(PointerEventData&) {
    if (selected) return;
    selected = true;
    // Each step along the palette adds 0.07: button 0 plays at 0.7, button 3 at 0.91.
    if (ColorGame* game = ColorGame::Instance.get()) game->PlayOnce(0.7f + 0.07f * static_cast<float>(ColorIndex), game->_buttonPop);
    SelectColor();
}

void ColorButton::SelectColor() {
    if (scaled) return;
    // Set before the raise below, which also reaches this button; its own index makes the handler
    // return.
    scaled = true;
    if (EventsManager* hub = EventsManager::Instance.get()) hub->ColorSelected.Raise(ColorIndex);
    Tweens::Init();
    if (ColorGame* game = ColorGame::Instance.get())
        if (Transform* selector = game->Selector.get())
            Tweens::Move(selector, transform()->position(), 0.2f, {.ease = Ease::OutQuad});
    Tweens::KillTweensOf(transform());
    // Relative, so a button at scale 1 grows to 1.2.
    Tweens::Scale(transform(), Vector3{0.2f, 0.2f, 0.2f}, 0.1f, {.ease = Ease::OutQuad, .relative = true});
}

void ColorButton::ColorSelected(int colorButtonSelected) {
    if (colorButtonSelected == ColorIndex || !scaled) return;
    selected = false;
    Tweens::KillTweensOf(transform());
    // The button may be destroyed before the shrink ends.
    Ref<ColorButton> self(this);
    Tweens::Scale(transform(), InitScale, 0.1f, {.ease = Ease::OutQuad}).OnFinish([self] {
        if (ColorButton* b = self.get()) b->scaled = false;
    });
}
