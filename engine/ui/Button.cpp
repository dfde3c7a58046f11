/*
 * Turns pointer events into a tint on the target graphic and a small press animation. The handlers
 * record the state in pressed_ and hovered_, and ApplyTint turns it into one colour. Update
 * advances a spring held in scale_ and velocity_; the canvas reads it through wobbleScale() while
 * drawing, so the transform itself is not scaled.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

Graphic* Button::targetGraphic() const {
    if (Graphic* g = target_.get()) return g;
    return gameObject()->GetComponent<Graphic>();
}

void Button::SetTargetGraphic(Graphic* g) {
    // The old graphic gets a white state tint, which leaves its own colour unchanged when
    // multiplied. This must come before Reset, as targetGraphic() would then resolve to the new
    // one.
    if (Graphic* old = targetGraphic()) old->SetStateTint({1, 1, 1, 1});
    target_.Reset(g);
    ApplyTint();
}

void Button::SetInteractable(bool on) {
    interactable_ = on;
    // Dropping the press here also means that a later pointer-up gives no springy kick.
    if (!on) pressed_ = false;
    ApplyTint();
}

bool Button::IsInteractable() const { return interactable_ && CanvasGroup::EffectiveInteractable(gameObject()); }

void Button::ApplyTint() {
    Graphic* g = targetGraphic();
    if (!g) return;
    // The first match wins: a button both pressed and hovered takes pressedColor, and a disabled
    // one ignores both flags.
    Color c = !IsInteractable() ? colors.disabledColor
              : pressed_        ? colors.pressedColor
              : hovered_        ? colors.highlightedColor
                                : colors.normalColor;
    g->SetStateTint(c);
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
    // Only an accepted press gets the kick. From scale 0.92 the speed carries it past 1 before the
    // spring pulls it back.
    if (pressed_ && wobble) velocity_ = 2.5f;   // a springy release
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Raise();
}

void Button::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyTint();
}

void Button::OnDisable() {
    pressed_ = hovered_ = false;
    scale_ = 1;
    velocity_ = 0;
    // Sets the normal colour directly, because ApplyTint could pick the disabled one.
    if (Graphic* g = targetGraphic()) g->SetStateTint(colors.normalColor);
}

void Button::Update() {
    if (!wobble) {
        scale_ = 1;
        velocity_ = 0;
    } else {
        // A damped spring towards a small squash while pressed, and back to 1 when released.
        const float target = pressed_ ? 0.92f : 1.0f;
        // Unscaled time keeps the wobble running while the game is paused. The cap limits a long
        // frame: after a 0.5 s hitch the spring advances 1/30 s, in four steps of 1/120 s, which
        // keeps this stiff spring stable.
        const float dt = std::min(Time::unscaledDeltaTime(), 1.0f / 30);
        const int steps = 4;
        for (int i = 0; i < steps; ++i) {
            float h = dt / steps;
            float acc = -400.0f * (scale_ - target) - 14.0f * velocity_;
            // Velocity is updated first and the scale then uses the new value; this order holds a
            // spring steadier than using the old velocity.
            velocity_ += acc * h;
            scale_ += velocity_ * h;
        }
        // Both tests are needed, since the scale also passes through 1 at speed. Landing on
        // exactly 1 matters because drawing skips the squash only when wobbleScale() equals 1.
        if (!pressed_ && std::abs(scale_ - 1) < 1e-3f && std::abs(velocity_) < 1e-2f) {
            scale_ = 1;
            velocity_ = 0;
        }
    }
    // Canvas groups can change interactability without telling the button.
    ApplyTint();
}

}  // namespace engine
