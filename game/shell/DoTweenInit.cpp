/*
 * Makes the tween library's set-up call from the component's Start.
 */
#include "game/shell/DoTweenInit.h"

#include "engine/tween/Tween.h"

void DoTweenInit::Start() { engine::Tweens::Init(); }
