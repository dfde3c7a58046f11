/*
 * Builds two timed sequences, one that brings the room in and one that takes it out, from moves
 * and sound calls on the wired transforms. Start runs the entry, whose last call starts
 * PuzzleGame; PuzzleGame later asks for the exit, which either moves the scene flow on or plays
 * the entry again. Both work out their times from the number of papers. The entry first records or
 * restores where the scenery stands, since its moves end at the current positions. Unwired parts
 * are skipped.
 */
#include "game/puzzle/PuzzleAnimations.h"

#include "game/characters/Tiny.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {
Transform* GuideOf(const Ref<Tiny>& tiny) { return tiny ? tiny->transform() : nullptr; }

// A call that sets the scenery source's pitch and plays its own clip, or a clip once on top.
TweenCallback SceneryCall(Ref<PuzzleAnimations> self, float pitch, bool paper = false) {
    return [self, pitch, paper] {
        PuzzleAnimations* a = self.get();
        if (!a) return;
        AudioSource* s = a->_BaseAudioSource.get();
        // Handing over to the next scene, the exit's last moves may come after the scene has
        // been cleared from under the new one: nothing is seen or heard of them then.
        if (!s || !s->isActiveAndEnabled()) return;
        s->SetPitch(pitch);
        if (!paper)
            s->Play();
        else if (a->paperClip)
            s->PlayOneShot(a->paperClip);
    };
}
}  // namespace

// Call it before the first entry: EntryAnimation reads the guide's transform while building its
// moves, and the guide's home is recorded only on that first run. A null guide clears the
// reference without a warning.
void PuzzleAnimations::SetGuide(GameObject* guide) {
    _tiny = guide ? guide->GetComponent<Tiny>() : nullptr;
    if (guide && !_tiny) Log::Warning("PuzzleAnimations: the guide object has no Tiny — its moves are skipped");
}

void PuzzleAnimations::RememberOrRestoreHomes() {
    // The first entry finds the list empty and records the places while nothing has moved yet.
    // DinoShape is included though the entry does not move it, because the exit shifts it 8 to the
    // side.
    if (homes_.empty()) {
        std::vector<Ref<Transform>> all = {Ground, Wall, Peana, DinoShape, PeanaShadow, Board};
        for (const auto& p : Papers) all.push_back(p);
        if (Transform* g = GuideOf(_tiny)) all.emplace_back(g);
        for (const auto& t : all)
            if (Transform* tr = t.get()) homes_.push_back({t, tr->localPosition(), tr->localScale()});
        return;
    }
    for (const Home& h : homes_)
        if (Transform* tr = h.t.get()) {
            // A tween still running on the object would overwrite the restored values on its next
            // step.
            Tweens::KillTweensOf(tr);
            tr->SetLocalPosition(h.position);
            tr->SetLocalScale(h.scale);
        }
}

void PuzzleAnimations::EntryAnimation() {
    RememberOrRestoreHomes();
    Ref<PuzzleAnimations> self(this);
    const float d = MainGame::Instance ? 0.0f : delay;
    const int n = static_cast<int>(Papers.size());
    // The pedestal starts as the last paper finishes growing. With d = 0.5 and 4 papers, the last
    // one starts at 0.5 + 0.8 + 0.3 = 1.6 and takes 0.3, so t1 is 1.9.
    const float t1 = PedestalStart(d, n);

    entrySequence.Kill();
    Sequence seq = Tweens::NewSequence();
    seq.CallAt(d, SceneryCall(self, 0.7f));
    if (Transform* g = Ground.get()) seq.At(d, Tweens::MoveLocalY(g, -10, 0.4f, {.ease = Ease::OutBack, .from = From::Offset}));
    seq.CallAt(d + 0.4f, SceneryCall(self, 1.0f));
    if (Transform* w = Wall.get()) seq.At(d + 0.4f, Tweens::MoveLocalY(w, -10, 0.4f, {.ease = Ease::OutBack, .from = From::Offset}));
    seq.CallAt(d + 0.8f, SceneryCall(self, 1.0f, true));
    // The gaps between the papers widen: they start 0, 0.05, 0.15 and 0.3 seconds after the first.
    for (int i = 0; i < n; ++i)
        if (Transform* p = Papers[static_cast<std::size_t>(i)].get())
            seq.At(d + 0.8f + PaperStart(i), Tweens::Scale(p, 0.0f, 0.3f, {.ease = Ease::OutElastic, .from = From::Value}));
    seq.CallAt(t1, [self] {
        PuzzleAnimations* a = self.get();
        if (!a) return;
        AudioSource* s = a->_BaseAudioSource.get();
        if (!s) return;
        Tweens::Pitch(s, 1.5f, 0.25f);
        if (a->_baseFallClip) s->PlayOneShot(a->_baseFallClip);
    });
    for (float later : {0.15f, 0.25f})
        seq.CallAt(t1 + later, [self] {
            PuzzleAnimations* a = self.get();
            if (!a) return;
            if (AudioSource* s = a->_BaseAudioSource.get(); s && a->_baseFallClip) s->PlayOneShot(a->_baseFallClip);
        });
    if (Transform* p = Peana.get()) seq.At(t1, Tweens::MoveLocalY(p, 10, 0.5f, {.ease = Ease::OutBounce, .from = From::Offset}));
    if (Transform* s = PeanaShadow.get()) seq.At(t1, Tweens::MoveLocalY(s, -10, 0.5f, {.ease = Ease::OutBounce, .from = From::Offset}));
    seq.CallAt(t1 + 0.5f, [self] {
        PuzzleAnimations* a = self.get();
        if (!a) return;
        if (AudioSource* s = a->_BaseAudioSource.get()) {
            s->SetPitch(1.0f);
            s->Play();
        }
        if (Tiny* tiny = a->_tiny.get()) tiny->In();
    });
    if (Transform* b = Board.get()) seq.At(t1 + 0.5f, Tweens::MoveLocalY(b, -5, 0.5f, {.ease = Ease::OutBack, .from = From::Offset}));
    if (Transform* g = GuideOf(_tiny)) seq.At(t1 + 0.9f, Tweens::MoveLocalY(g, -5, 0.5f, {.ease = Ease::OutBack, .from = From::Offset}));
    // The guide's move, from t1 + 0.9 for 0.5 seconds, ends at this moment, so the puzzle starts
    // only once the room stands.
    seq.CallAt(t1 + 1.4f, [] {
        if (PuzzleGame* game = PuzzleGame::Instance.get())
            game->StartGame();
        else
            Log::Error("PuzzleAnimations: no PuzzleGame in the scene — the puzzle cannot start");
    });
    entrySequence = seq;
}

void PuzzleAnimations::ExitAnimation() {
    Ref<PuzzleAnimations> self(this);
    // Read once, so the call at the start and the one at the end agree on who goes on, even if
    // MainGame changes in between.
    const bool handOver = static_cast<bool>(MainGame::Instance);
    const int n = static_cast<int>(Papers.size());
    const float t = ExitStart(n);
    const TweenSettings down{.ease = Ease::OutQuad, .relative = true};
    const TweenSettings aside{.ease = Ease::InBack, .relative = true};

    exitSequence.Kill();
    Sequence seq = Tweens::NewSequence();
    if (handOver)
        seq.CallAt(0, [] {
            if (MainGame* game = MainGame::Instance.get()) game->NextScene();
        });
    seq.CallAt(0, SceneryCall(self, 1.0f, true));
    for (int i = 0; i < n; ++i)
        if (Transform* p = Papers[static_cast<std::size_t>(i)].get())
            seq.At(PaperStart(i), Tweens::Scale(p, 0.0f, 0.3f, {.ease = Ease::InBack}));
    seq.CallAt(t, SceneryCall(self, 1.2f));
    if (Transform* b = Board.get()) seq.At(t, Tweens::MoveLocalY(b, -10, 0.4f, down));
    if (Transform* g = GuideOf(_tiny)) seq.At(t + 0.3f, Tweens::MoveLocalY(g, -10, 0.4f, down));
    seq.CallAt(t + 0.7f, SceneryCall(self, 1.0f));
    // The silhouette's holder leaves with the pedestal and its shadow, at the same time and by the
    // same distance, so they stay together.
    for (const Ref<Transform>* r : {&DinoShape, &Peana, &PeanaShadow})
        if (Transform* tr = r->get()) seq.At(t + 0.7f, Tweens::MoveLocalX(tr, 8, 0.4f, aside));
    seq.CallAt(t + 1.1f, SceneryCall(self, 0.7f));
    if (Transform* w = Wall.get()) seq.At(t + 1.1f, Tweens::MoveLocalY(w, -10, 0.4f, down));
    seq.CallAt(t + 1.5f, SceneryCall(self, 0.5f));
    if (Transform* g = Ground.get()) seq.At(t + 1.5f, Tweens::MoveLocalY(g, -10, 0.4f, down));
    // The ground's move ends here: with 4 papers t is 0.6, so a room running alone comes back 2.5
    // seconds after the exit began.
    seq.CallAt(t + 1.9f, [self, handOver] {
        if (handOver) return;
        if (PuzzleAnimations* a = self.get()) a->EntryAnimation();
    });
    exitSequence = seq;
}
