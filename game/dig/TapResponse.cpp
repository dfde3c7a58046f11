/*
 * Answers a tap with a callback, a short motion and a sound, ignoring further taps until the busy
 * time has passed.
 */
#include "game/dig/TapResponse.h"

using namespace engine;

void TapResponse::OnPointerClick(PointerEventData&) {
    if (Time::time() < busyUntil_) return;  // a tap during the answer is the same tap
    Transform* t = target ? target.get() : transform();
    if (!t) return;
    busyUntil_ = Time::time() + kSeconds;
    ++answered;
    if (onTap) onTap();
    // Both motions last 0.45 s of the 0.5 s busy time, so one ends before another can begin.
    if (motion == Motion::Hop)
        Tweens::JumpLocal(t, {.end = {0, 0, 0}, .power = 0.45f, .jumps = 1}, kSeconds - 0.05f, {.relative = true});
    else if (motion == Motion::Wobble)
        Tweens::ShakeRotation(t, {.strength = {0, 0, 12}, .vibrato = 8}, kSeconds - 0.05f);
    if (AudioSource* s = sound.get()) s->Play();
}
