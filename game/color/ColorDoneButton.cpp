/*
 * Shrinks the button on a touch and calls EndAnimation when the tween finishes, provided a
 * ColorGame still exists then.
 */
#include "game/color/ColorDoneButton.h"

#include "engine/tween/Tween.h"
#include "game/color/ColorGame.h"

using namespace engine;

void ColorDoneButton::OnPointerDown(PointerEventData&) {
    if (shrinking_) return;
    shrinking_ = true;
    Tweens::Init();
    Tweens::Scale(transform(), 0.0f, 0.2f, {.ease = Ease::InBack}).OnFinish([] {
        if (ColorGame* game = ColorGame::Instance.get()) game->EndAnimation();
    });
}
