/*
 * Restarts a scale tween from zero each time the object is enabled.
 */
#include "game/characters/PopOnEnable.h"

#include "engine/tween/Tween.h"

void PopOnEnable::OnEnable() {
    engine::Transform* t = transform();
    // A pop left from an earlier enable would otherwise write the scale too.
    engine::Tweens::KillTweensOf(t);
    t->SetLocalScale({0, 0, 1});
    engine::Tweens::Scale(t, engine::Vector3{1, 1, 1}, duration, {.ease = engine::Ease::OutBack, .delay = delay});
}
