/*
 * Puts one puppet into each of its settings and drives its paint and moods. An InitFor method
 * first chooses the component to paint, then LoadSlots maps area numbers to slot-name tags, and
 * only then can PaintFull or PaintArea colour slots, because both go through that map. Moods take
 * a separate path: they are triggers on the animator beside skeletonRenderer, whichever component
 * is being painted. Fades and the idle cycle run on after the call that began them, so their
 * callbacks hold a Ref or shared value.
 */
#include "game/characters/Dinosaur.h"

#include "game/characters/DinoTemplates.h"

#include <cctype>
#include <memory>

#include "engine/tween/Tween.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {

// A reference the template left unset is skipped, so callers need no check of their own.
void SetActive(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}

// Fades a sprite's alpha to `to`; `done` runs when it arrives (at once when there is no sprite).
void FadeSprite(SpriteRenderer* sprite, float to, float duration, float delay, std::function<void()> done) {
    // Running `done` here keeps a chain going without its sprite: MakeDinoAlive still reaches the
    // happy mood and the roar.
    if (!sprite) {
        if (done) done();
        return;
    }
    Tweens::Init();
    Tween t = Tweens::Fade(sprite, to, duration, {.delay = delay});
    if (done) t.OnFinish([done = std::move(done)] { done(); });
}
}  // namespace

void Dinosaur::Start() {
    // Caches the animator for IdleCycle, which looks it up itself if it runs before this has.
    if (SkeletonRenderer* r = skeletonRenderer.get()) _Animator = r->GetComponent<Animator>();
    else _Animator = nullptr;
}

Skeleton* Dinosaur::skeleton() const {
    // The field holds either the renderer or the graphic as a plain Component; the cast reaches
    // the interface they are painted through and gives null for an empty field.
    Component* c = Skeleton.get();
    auto* holder = dynamic_cast<SkeletonHolder*>(c);
    return holder ? holder->skeleton() : nullptr;
}

void Dinosaur::UseSkeleton(Component* puppet) {
    // Stored even when null, so painting stops instead of going on to the puppet of an earlier
    // setting.
    Skeleton = puppet;
    if (!puppet)
        Log::Warning("Dinosaur '" + gameObject()->name() + "': the skeleton for this setting is not set — nothing can be painted; check the template");
}

// --- Settings ---

void Dinosaur::InitForColorGame(const std::shared_ptr<AudioClip>& roar) {
    // Must come first: the template leaves out the silhouette, outline and touch areas that the
    // lines below switch on.
    DinoTemplates::AddColorParts(*this);
    UseSkeleton(skeletonRenderer.get());
    SetActive(_ColorAreas.get(), true);
    if (SpriteRenderer* o = _Outline.get()) o->gameObject()->SetActive(true);
    SetActive(_Shadow.get(), true);
    SetActive(_GroundShadow.get(), false);
    // _Bowl is only a point; its parent carries the art, so that is what gets hidden.
    if (Transform* bowl = _Bowl.get()) SetActive(bowl->parent(), false);
    transform()->SetPosition(colorValues.Position);
    transform()->SetLocalScale(colorValues.Scale);
    if (AudioSource* r = Roar.get()) r->clip = roar;
    LoadSlots();
    MakeDinoDead();
}

void Dinosaur::InitForEatingGame(const std::shared_ptr<AudioClip>& roar, const std::vector<Color>* colors) {
    UseSkeleton(skeletonRenderer.get());
    SetActive(_ColorAreas.get(), false);
    if (SpriteRenderer* o = _Outline.get()) o->gameObject()->SetActive(false);
    SetActive(_Shadow.get(), false);
    if (Transform* g = _GroundShadow.get()) {
        g->gameObject()->SetActive(true);
        if (auto* sprite = g->GetComponentInChildren<SpriteRenderer>(true)) {
            Color c = sprite->color();
            // The sprite's own alpha is the target of the fade. A shadow of alpha 0.6 is invisible
            // for 2 seconds, then rises to 0.6 over the third.
            float own = c.a;
            c.a = 0;
            sprite->SetColor(c);
            FadeSprite(sprite, own, 1.0f, 2.0f, nullptr);
        }
    }
    // eatValues apply only without the shell; under MainGame the position and scale are left as
    // they are.
    if (!MainGame::Instance) {
        transform()->SetPosition(eatValues.Position);
        transform()->SetLocalScale(eatValues.Scale);
    }
    if (AudioSource* r = Roar.get()) r->clip = roar;
    LoadSlots();
    // Needs the area map from LoadSlots. A null pointer means no saved colours, and the slots keep
    // the colours they have.
    if (colors) PaintFull(*colors);
    MakeDinoIdle();
}

void Dinosaur::InitForUnlockCanvas(const std::vector<Color>* colors) {
    // The card is the one setting that paints skeletonGraphic; it also sets no mood.
    UseSkeleton(skeletonGraphic.get());
    LoadSlots();
    if (colors) PaintFull(*colors);
}

void Dinosaur::InitForMuseum(const std::vector<Color>* colors) {
    UseSkeleton(skeletonRenderer.get());
    LoadSlots();
    if (colors) PaintFull(*colors);
    // A habitat out of view wakes its puppets again as it comes into view (Bioma::OnEnable).
    if (gameObject()->activeInHierarchy()) MakeDinoIdle();
}

void Dinosaur::InitForInspect(const std::vector<Color>* colors) {
    UseSkeleton(skeletonRenderer.get());
    LoadSlots();
    if (colors) PaintFull(*colors);
    MakeDinoIdle();
}

// --- Painting ---

bool SlotHasAreaTag(const std::string& slotName, const std::string& tag) {
    // find() would report an empty tag at the start of any name, so it is refused here.
    if (tag.empty()) return false;
    // A rejected hit does not end the search. In "Part10_Part1" the tag "Part1" is first found at
    // 0, where a '0' follows, then at 7, where the name ends, so the answer is true.
    for (std::size_t at = slotName.find(tag); at != std::string::npos; at = slotName.find(tag, at + 1)) {
        const std::size_t end = at + tag.size();
        // The cast is needed because isdigit is undefined for negative char values.
        if (end == slotName.size() || !std::isdigit(static_cast<unsigned char>(slotName[end]))) return true;
    }
    return false;
}

void Dinosaur::LoadSlots() {
    // Emptied before the skeleton check, so a puppet without a skeleton has no areas and PaintArea
    // ignores every number.
    areaIndexToPart = {};
    // Qualified because the member named Skeleton hides the type inside this class.
    engine::Skeleton* sk = skeleton();
    if (!sk) return;
    // DinoColors is deliberately kept: a puppet initialised again (coloured, then fed) holds
    // its painted colours followed by one more white entry per area, and saves all of them.
    for (int i = 1;; ++i) {
        // Tags count from 1 and area indexes from 0. The first missing tag ends the search: with
        // Part1, Part2 and Part4, only areas 0 and 1 exist.
        std::string tag = "Part" + std::to_string(i);
        bool found = false;
        for (const Slot& s : sk->slots())
            if (SlotHasAreaTag(s.name(), tag)) {
                found = true;
                break;
            }
        if (!found) break;
        areaIndexToPart[i - 1] = tag;
        DinoColors.push_back(Color(1, 1, 1, 1));
    }
}

void Dinosaur::PaintArea(int area, Color color) {
    auto it = areaIndexToPart.find(area);
    if (it == areaIndexToPart.end()) return;
    // The colour is recorded even if the skeleton has gone.
    if (area >= 0 && static_cast<std::size_t>(area) < DinoColors.size()) DinoColors[static_cast<std::size_t>(area)] = color;
    // Several slots may share a tag, so the loop goes on after a match.
    if (engine::Skeleton* sk = skeleton())
        for (Slot& s : sk->slots())
            if (SlotHasAreaTag(s.name(), it->second)) s.color = color;
}

void Dinosaur::PaintFull(const std::vector<Color>& colors) {
    // Saved lists can be longer than the puppet has areas. With 3 areas and 6 colours the first 3
    // are painted; with 2 colours the third area stays as it was.
    const std::size_t n = std::min(areaIndexToPart.size(), colors.size());
    for (std::size_t i = 0; i < n; ++i) PaintArea(static_cast<int>(i), colors[i]);
}

// --- Moods ---

void Dinosaur::SetMood(const char* trigger) {
    SkeletonRenderer* r = skeletonRenderer.get();
    // Looked up on each call rather than read from _Animator, so a mood can be set before Start
    // has filled that field.
    Animator* a = r ? r->GetComponent<Animator>() : nullptr;
    if (!a) {
        Log::Warning(std::string("Dinosaur: no mood animator on the skeleton's object, \"") + trigger + "\" skipped — check the template");
        return;
    }
    a->SetTrigger(trigger);
}

void Dinosaur::DinoEat() { SetMood("eat"); }
void Dinosaur::DinoDislike() { SetMood("dislike"); }
void Dinosaur::MakeDinoDead() { SetMood("dead"); }

// Both fades start together and last `time` seconds, but only the outline's end triggers the mood
// and roar. Without an outline these happen inside this call, while the silhouette may still be
// fading.
void Dinosaur::MakeDinoAlive(float time) {
    SpriteRenderer* shadow = _Shadow ? _Shadow->GetComponent<SpriteRenderer>() : nullptr;
    if (shadow) FadeSprite(shadow, 0, time, 0, nullptr);
    // The puppet may be destroyed during the fade; the callback then finds null and stops.
    Ref<Dinosaur> self(this);
    auto alive = [self] {
        Dinosaur* d = self.get();
        if (!d) return;
        d->SetMood("happy");
        if (AudioSource* r = d->Roar.get()) r->Play();
    };
    if (!_Outline) Log::Warning("Dinosaur: no _Outline sprite; coming alive at once");
    FadeSprite(_Outline.get(), 0, time, 0, alive);
}

void Dinosaur::MakeDinoIdle() {
    if (!gameObject()->activeInHierarchy()) {
        Log::Warning("Dinosaur '" + gameObject()->name() + "': idle cycle not started, the puppet is inactive");
        return;
    }
    StartCoroutine(IdleCycle());
}

Routine Dinosaur::IdleCycle() {
    if (!_Animator && skeletonRenderer) _Animator = skeletonRenderer->GetComponent<Animator>();
    if (!_Animator) {
        Log::Warning("Dinosaur '" + gameObject()->name() + "': no mood animator, the idle cycle stops");
        co_return;
    }
    _Animator->SetTrigger("idle");
    // Each cycle has its own value; the tween writes it after this routine may have stopped.
    auto v = std::make_shared<float>(2 * Random::value());
    // A random start lets puppets differ: if value() gives 0.3, idleNum begins at 0.6.
    _Animator->SetFloat("idleNum", *v);
    co_await WaitForSeconds{4};
    while (true) {
        // With value() at 0.5 this waits 1 second; the 4-second wait below starts along with the
        // 0.4-second tween, so the round takes 5 seconds and the tween is done before the next one
        // begins.
        co_await WaitForSeconds{2 * Random::value()};
        Ref<Animator> animator = _Animator;
        Tweens::Init();
        Tweens::Value([v] { return *v; },
                      [v, animator](float x) {
                          *v = x;
                          // The animator may be gone while the tween still runs, hence the Ref and
                          // this check.
                          if (Animator* a = animator.get()) a->SetFloat("idleNum", x);
                      },
                      2 * Random::value(), 0.4f, {.ease = Ease::Linear, .owner = this});
        co_await WaitForSeconds{4};
    }
}
