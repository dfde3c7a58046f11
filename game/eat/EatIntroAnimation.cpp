/*
 * Builds the feeding scene as one timed sequence: the scenery slides in piece by piece, then the
 * guide, and the foods pop up. Pieces that are not wired are skipped without shifting the others.
 * The previous scene is unloaded last, once everything here has arrived.
 */
#include "game/eat/EatIntroAnimation.h"

#include <algorithm>

#include "engine/tween/Tween.h"
#include "game/characters/Tiny.h"
#include "game/shell/MainGame.h"

using namespace engine;

void EatIntroAnimation::StartAnimation() {
    const float sd = StartDelay;
    Ref<EatIntroAnimation> self(this);
    // With From::Offset each piece starts below its own place and returns to it, so the scene is
    // laid out in its final positions.
    const TweenSettings rise{.ease = Ease::OutBack, .from = From::Offset};
    // Each piece of scenery whooshes a little higher than the one before.
    auto whoosh = [self](float pitch) {
        return [self, pitch] {
            EatIntroAnimation* a = self.get();
            if (!a || !a->_AudioSource) return;
            a->_AudioSource->SetPitch(pitch);
            if (a->_swordClip) a->_AudioSource->PlayOneShot(a->_swordClip);
        };
    };

    Sequence seq = Tweens::NewSequence();
    if (Transform* t = Ground.get()) seq.At(sd, Tweens::MoveY(t, -10, 0.3f, rise).OnBegin(whoosh(1.0f)));
    if (Transform* t = Sky.get()) seq.At(sd + 0.3f, Tweens::MoveY(t, -12, 0.3f, rise).OnBegin(whoosh(1.2f)));
    if (Transform* t = Fence.get()) seq.At(sd + 0.6f, Tweens::MoveLocalY(t, -4, 0.3f, rise).OnBegin(whoosh(1.4f)));
    if (Transform* t = Base.get()) seq.At(sd + 0.9f, Tweens::MoveY(t, -10, 0.3f, rise).OnBegin(whoosh(1.6f)));
    seq.CallAt(sd + 1.2f, [self] {
        if (EatIntroAnimation* a = self.get(); a && a->_Tiny) a->_Tiny->In();
    });
    if (Tiny* tiny = _Tiny.get()) seq.At(sd + 1.6f, Tweens::MoveY(tiny->transform(), -10, 0.3f, rise));

    float end = sd + 1.9f;
    for (std::size_t i = 0; i < FoodOptions.size(); ++i) {
        Transform* food = FoodOptions[i].get();
        if (!food) continue;
        const float at = sd + PopStart(static_cast<int>(i));
        // The foods are hidden at once by a zero scale, so their real size must be read first to
        // be the target of the pop.
        const Vector3 own = food->localScale();
        food->SetLocalScale({0, 0, 0});
        seq.At(at, Tweens::Scale(food, own, 0.2f, {.ease = Ease::OutElastic}).OnBegin([self] {
            EatIntroAnimation* a = self.get();
            if (a && a->_AudioSource && a->_PopClip) a->_AudioSource->PlayOneShot(a->_PopClip);
        }));
        // Keeps the latest finish: if the guide ends at 1.9 s and the last pop starts at 2.5 s,
        // the unloading waits until 2.7 s.
        end = std::max(end, at + 0.2f);
    }
    seq.CallAt(end, [] {
        if (MainGame* game = MainGame::Instance.get()) game->UnloadPreviousScene();
    });
}
