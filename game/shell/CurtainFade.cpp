#include "game/shell/CurtainFade.h"

#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"

void CurtainFade::OnEnable() {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) return;
    engine::Tweens::KillTweensOf(group);
    group->SetAlpha(0);
    engine::Tweens::Fade(group, 1.0f, duration, {.ease = engine::Ease::OutQuad, .unscaled = true});
}
