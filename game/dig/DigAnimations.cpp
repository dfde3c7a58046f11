/*
 * Plays the dig site's way in and way out as two timed sequences. EntryAnimation brings the pieces
 * in from offsets, with sounds and the landing effect set to the same clock. ExitAnimation drops
 * them and then either asks MainGame for the next scene or restarts the DigGame on the same
 * object. Missing pieces are skipped while the remaining times stay as they are.
 */
#include "game/dig/DigAnimations.h"

#include "engine/tween/Tween.h"
#include "game/characters/Tiny.h"
#include "game/dig/DigGame.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {
Transform* GuideTransform(const Ref<Tiny>& tiny) { return tiny ? tiny->transform() : nullptr; }
}  // namespace

// A null guide clears the link without a warning; only an object that lacks the component is
// reported.
void DigAnimations::SetGuide(GameObject* guide) {
    _Tiny = guide ? guide->GetComponent<Tiny>() : nullptr;
    if (guide && !_Tiny) Log::Warning("DigAnimations: the guide object has no Tiny — its moves are skipped");
}

void DigAnimations::EntryAnimation() {
    Ref<DigAnimations> self(this);
    Sequence seq = Tweens::NewSequence();
    const TweenSettings riseFromBelow{.ease = Ease::OutBack, .from = From::Offset};

    if (Transform* base = Base.get()) seq.At(0, Tweens::MoveLocalY(base, -5, 0.4f, riseFromBelow));
    seq.CallAt(0, [self] {
        if (!self) return;
        if (AudioSource* a = self->_BaseAudioSource.get()) {
            a->SetPitch(0.7f);
            a->Play();
        }
    });
    // The whoosh comes again and again while the pickaxe spins.
    for (int i = 1; i <= 10; ++i)
        seq.CallAt(0.1f * static_cast<float>(i), [self] {
            // The calls fall at 0.1 to 1.0, before the axe lands at 1.2.
            if (!self) return;
            if (AudioSource* a = self->_PikeAxeAudioSource.get()) a->Play();
        });
    if (Transform* pack = BackPack.get()) seq.At(0.2f, Tweens::MoveLocalY(pack, -5, 0.4f, riseFromBelow));
    seq.CallAt(0.2f, [self] {
        if (!self) return;
        // The guide is told to come in 0.4 seconds before its rise starts at 0.6.
        if (Tiny* tiny = self->_Tiny.get()) tiny->In();
        if (AudioSource* a = self->_BaseAudioSource.get()) {
            a->SetPitch(1.0f);
            a->Play();
        }
    });
    if (Transform* axe = PikeAxe.get()) {
        // Height and width move on different eases, so the axe flies a curve from 12 up and 20 to
        // the side. The 3600 degrees are ten turns, a whole number, so it lands at the angle it
        // had.
        seq.At(0.2f, Tweens::MoveLocalY(axe, 12, 1.0f, {.ease = Ease::InCirc, .from = From::Offset}));
        seq.At(0.2f, Tweens::MoveLocalX(axe, 20, 1.0f, {.ease = Ease::Linear, .from = From::Offset}));
        seq.At(0.2f, Tweens::RotateLocal(axe, {0, 0, 3600}, 1.0f, {.ease = Ease::Linear, .relative = true}));
    }
    if (Transform* guide = GuideTransform(_Tiny)) seq.At(0.6f, Tweens::MoveY(guide, -5, 0.5f, riseFromBelow));
    // The landing sound starts 0.1 before the axe arrives, the effect exactly on arrival.
    seq.CallAt(1.1f, [self] {
        if (!self) return;
        if (AudioSource* a = self->_PikeAxeAudioSource.get(); a && self->pikeEndClip) a->PlayOneShot(self->pikeEndClip);
    });
    seq.CallAt(1.2f, [self] {
        if (!self) return;
        if (Transform* axe = self->PikeAxe.get(); axe && axe->childCount() > 0) axe->GetChild(0)->gameObject()->SetActive(true);
    });
}

void DigAnimations::ExitAnimation() {
    Ref<DigAnimations> self(this);
    // Settled when the exit starts. Should MainGame vanish during the drop, the dig does not
    // restart in its place.
    const bool handOver = static_cast<bool>(MainGame::Instance);
    const TweenSettings drop{.ease = Ease::InBack};
    Sequence seq = Tweens::NewSequence();
    if (Transform* base = Base.get()) seq.At(0, Tweens::MoveY(base, -10, 0.3f, drop));
    if (Transform* pack = BackPack.get()) seq.At(0.1f, Tweens::MoveY(pack, -10, 0.3f, drop));
    if (Transform* axe = PikeAxe.get()) seq.At(0.2f, Tweens::MoveY(axe, -10, 0.3f, drop));
    if (Transform* guide = GuideTransform(_Tiny)) seq.At(0.4f, Tweens::MoveY(guide, -10, 0.3f, drop));
    // The guide drops last, from 0.4 to 0.7. A longer or later drop needs this time moved too, or
    // the scene changes while something is still falling.
    seq.CallAt(0.7f, [self, handOver] {
        if (!self) return;
        if (Tiny* tiny = self->_Tiny.get()) tiny->Out();
        if (handOver) {
            if (MainGame* game = MainGame::Instance.get()) game->NextScene();
        } else if (auto* dig = self->GetComponent<DigGame>()) {
            dig->RestartGame();
        }
    });
}
