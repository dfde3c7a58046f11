/*
 * Carries one food through a drag and home again by one of two routes. A pick-up records the
 * resting place, each drag event restarts a short move towards the finger, and the release either
 * raises FoodDropped on the hub or slides the food back. The hub links the foods: FoodDropped
 * locks each listening food, FoodDisliked unlocks it, and _inBowl marks the one that has to fade
 * home. dragging_, _canDrag and returning_ together decide which pointer events count.
 */
#include "game/eat/FoodOption.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "game/eat/EatGame.h"
#include "game/shell/EventsManager.h"

using namespace engine;

// --- Lifecycle ---

// The entry pops each food in from nothing and may start before this food first runs, so its
// size at rest is taken when it is made.
void FoodOption::Awake() { madeScale_ = transform()->localScale(); }

void FoodOption::Start() { Init(); }

void FoodOption::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::FoodDropped, [this](FoodOption* f) { FoodDropped(f); });
    EventsManager::Listen(subscriptions, &EventsManager::FoodDisliked, [this] { BackFromBowl(); });
}

void FoodOption::Init() {
    const Vector3 p = transform()->position();
    _StartPosition = {p.x, p.y};
    // The entry may have shrunk the food by now, so the size taken in Awake is used rather than
    // the current one.
    _StartScale = madeScale_;
    _StartParent = transform()->parent();
    if (SpriteRenderer* r = _SpriteRenderer.get()) _StartLayer = r->sortingLayerID();
    _canDrag = true;
    _inBowl = false;
    SetMask(false);
}

void FoodOption::RememberRest() {
    const Vector3 p = transform()->position();
    _StartPosition = {p.x, p.y};
    _StartScale = transform()->localScale();
    _StartParent = transform()->parent();
    if (SpriteRenderer* r = _SpriteRenderer.get()) _StartLayer = r->sortingLayerID();
}

void FoodOption::ShowRest() {
    if (SpriteRenderer* r = _SpriteRenderer.get()) {
        if (_OutlineSprite) r->SetSprite(_OutlineSprite);
        r->SetSortingLayerID(_StartLayer);
    }
}

// --- Dragging ---

void FoodOption::OnBeginDrag(PointerEventData&) {
    // A refused pick-up does not set dragging_, so OnDrag and OnEndDrag ignore the rest of that
    // gesture.
    if (!_canDrag || returning_) return;
    // Caught again on its way home: home is still where it came from, not where it was caught.
    if (slideBack_.active())
        slideBack_.Kill();
    else
        RememberRest();
    dragging_ = true;
    if (SpriteRenderer* r = _SpriteRenderer.get()) {
        r->SetSortingLayerName("Dragging");
        if (_NormalSprite) r->SetSprite(_NormalSprite);
    }
    if (AudioSource* a = _AudioSource.get(); a && _pickClip) a->PlayOneShot(_pickClip);
}

void FoodOption::OnDrag(PointerEventData& eventData) {
    if (!_canDrag || !dragging_) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vector3 w = cam->ScreenToWorldPoint({eventData.position.x, eventData.position.y, 0});
    SetPosition(w, transform(), Ease::OutQuad);
}

// The margins are viewport fractions turned into world units: in a view from x -10 to 10 the
// limits are -8 and 8, so a finger at 9.5 puts the food at 8.
void FoodOption::SetPosition(Vector3 position, Transform* tweenTarget, Ease ease) {
    if (!tweenTarget) return;
    float x = position.x, y = position.y;
    if (Camera* cam = Camera::main()) {
        const Vector3 low = cam->ViewportToWorldPoint({0.1f, 0.15f, 0});
        const Vector3 high = cam->ViewportToWorldPoint({0.9f, 0.9f, 0});
        x = std::clamp(x, low.x, high.x);
        y = std::clamp(y, low.y, high.y);
    }
    // Drag events can come faster than a move ends; only the newest may steer.
    if (follow_.active()) follow_.Kill();
    follow_ = Tweens::Move(tweenTarget, {x, y, 0}, kFollowSeconds, {.ease = ease});
}

void FoodOption::OnEndDrag(PointerEventData&) {
    if (!_canDrag || !dragging_) return;
    dragging_ = false;
    // Stops the last follow move, which would otherwise pull against the slide home.
    Tweens::KillTweensOf(transform());
    if (AudioSource* a = _AudioSource.get(); a && _dropClip) a->PlayOneShot(_dropClip);

    EatGame* game = EatGame::Instance.get();
    Transform* bowl = game ? game->_FoodDestination.get() : nullptr;
    const Vector3 here = transform()->position();
    if (bowl) {
        const Vector3 b = bowl->position();
        // The limit itself is a miss: 1.5 across and 1 up gives about 1.8 and lands in the bowl,
        // exactly 2 slides home.
        if (Vector2::Distance({b.x, b.y}, {here.x, here.y}) < kBowlReach) {
            // Set before the raise, because BackFromBowl needs it to tell the dropped food from
            // the others.
            _inBowl = true;
            if (EventsManager* hub = EventsManager::Instance.get()) hub->FoodDropped.Raise(this);
            return;
        }
    }
    Ref<FoodOption> self(this);
    slideBack_ = Tweens::Move(transform(), {_StartPosition.x, _StartPosition.y, 0}, kReturnSeconds, {.ease = Ease::OutQuad})
                     .OnFinish([self] {
                         if (FoodOption* f = self.get()) f->ShowRest();
                     });
}

// --- Hub ---

void FoodOption::FoodDropped(FoodOption*) { _canDrag = false; }

void FoodOption::BackFromBowl() {
    _canDrag = true;
    if (!_inBowl) return;
    _inBowl = false;
    SpriteRenderer* r = _SpriteRenderer.get();
    if (!r) return;
    // _canDrag is already true again here, so this flag alone blocks a pick-up during the two
    // one-second fades.
    returning_ = true;
    Ref<FoodOption> self(this);
    Sequence seq = Tweens::NewSequence();
    seq.Then(Tweens::Fade(r, 0.0f, kFadeSeconds, {.ease = Ease::OutQuad}));
    seq.Call([self] {
        FoodOption* f = self.get();
        if (!f) return;
        Transform* t = f->transform();
        // The move home happens while the food is invisible. The parent comes first, since local
        // scale is relative to it.
        t->SetParent(f->_StartParent.get(), true);
        t->SetPosition({f->_StartPosition.x, f->_StartPosition.y, 0});
        t->SetLocalScale(f->_StartScale);
        f->ShowRest();
        f->SetMask(false);
    });
    seq.Then(Tweens::Fade(r, 1.0f, kFadeSeconds, {.ease = Ease::OutQuad}));
    seq.Call([self] {
        if (FoodOption* f = self.get()) f->returning_ = false;
    });
}

void FoodOption::SetMask(bool activate) {
    if (SpriteRenderer* r = _SpriteRenderer.get())
        r->SetMaskInteraction(activate ? SpriteMaskInteraction::VisibleOutsideMask : SpriteMaskInteraction::None);
}
