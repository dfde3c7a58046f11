/*
 * Brings a dinosaur to its feeding place, drops its bowl and tastes each food the hub reports as
 * dropped. MainGame's species and painted dinosaur take precedence; otherwise a fresh copy is made
 * from the species' prefab. A dropped food jumps into the bowl and, after a fixed time, is
 * compared with the diet: a match leads to the unlock card and the save, a refusal is announced
 * through the hub. Delayed steps hold Refs and check them again, because the scene may be gone by
 * then.
 */
#include "game/eat/EatGame.h"

#include <chrono>

#include "engine/render/SpriteMask.h"
#include "engine/tween/Tween.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/Dinosaur.h"
#include "game/eat/FoodOption.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MinigameEvents.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {

// The bowl point is a child of the bowl's art, so moving or squashing the art carries along the
// food parented to the point. Null when there is no dinosaur or bowl.
Transform* BowlArtOf(Dinosaur* dino) {
    Transform* bowl = dino ? dino->GetBowl() : nullptr;
    return bowl ? bowl->parent() : nullptr;
}

// The tastings wait in real time, so a paused game clock does not hold up the reaction.
Task Taste(Ref<EatGame> self, Ref<FoodOption> food) {
    EatGame* game = self.get();
    FoodOption* f = food.get();
    if (!game || !f) co_return;
    Dinosaur* dino = game->_Dinosaur.get();
    const SO_Dinosaur* data = game->_DinoData;
    if (data && f->_FoodType == data->Diet) {
        if (dino) dino->DinoEat();
        co_await Delay(std::chrono::milliseconds(EatGame::kEatMilliseconds));
        // The scene can be unloaded during the wait, so from here on the game is reached through
        // the Ref and not the earlier raw pointer.
        if (!self) co_return;
        // Without a MainGame the round ends with the chewing: no card, no log entry and no save.
        if (MainGame* main = MainGame::Instance.get()) {
            self->FirebaseDoneMiniGame();
            if (::CanvasUnlock* card = self->CanvasUnlock.get()) {
                card->gameObject()->SetActive(true);
                Dinosaur* d = self->_Dinosaur.get();
                static const std::vector<Color> none;
                card->Init(data->UnlockImage.get(), d ? d->DinoColors : none, data->Name, data->Roar);
            } else {
                Log::Warning("EatGame: no unlock card in the scene; the dinosaur is saved without it");
            }
            main->SaveDino(self->_Dinosaur.get());
        }
    } else {
        if (dino) dino->DinoDislike();
        // Read before the wait, while the raw pointer is still good; 1.5 s becomes 1500 ms.
        const auto wait = std::chrono::milliseconds(static_cast<long long>(game->dislikeTime * 1000.0f));
        co_await Delay(wait);
        if (!self) co_return;
        if (EventsManager* hub = EventsManager::Instance.get()) hub->FoodDisliked.Raise();
    }
}

}  // namespace

// --- Lifecycle ---

void EatGame::Awake() { RegisterLatest(Instance, this); }

void EatGame::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::FoodDropped, [this](FoodOption* f) { FoodDropped(f); });
}

void EatGame::Start() {
    FirebaseStartMiniGame();
    BringDinosaur();
}

void EatGame::BringDinosaur() {
    Transform* place = _DinoPlaceholder.get();
    if (!place) {
        Log::Error("EatGame: _DinoPlaceholder is not set — there is nowhere to put the dinosaur");
        return;
    }
    // Clears the place before the dinosaur is parented to it; done later, this would destroy the
    // dinosaur as well.
    for (Transform* child : place->children()) Destroy(child->gameObject());

    MainGame* main = MainGame::Instance.get();
    if (main && main->_dinoData) _DinoData = main->_dinoData;
    // Counted from the end of the walk-in. A painted dinosaur walks for 1.0 s and waits 1.7 s, so
    // its bowl starts falling 2.7 s after the arrival begins.
    float bowlAfter = kBowlDropAlone;
    Dinosaur* dino = nullptr;
    GameObject* painted = main ? main->_dinoPainted.get() : nullptr;
    if (painted) {
        dino = painted->GetComponent<Dinosaur>();
        if (!dino) Log::Warning("EatGame: the painted dinosaur has no Dinosaur; feeding a fresh one");
    } else if (main) {
        Log::Warning("EatGame: no painted dinosaur was handed over; feeding a fresh one");
    }
    // A painted object without a Dinosaur component also ends up in the else branch and is
    // replaced by a copy.
    if (dino) {
        painted->SetActive(true);
        painted->transform()->SetParent(place, true);
        Tweens::Scale(painted->transform(), dino->eatValues.Scale, kWalkInSeconds, {.ease = Ease::OutQuad});
        bowlAfter = kBowlDropAfterHandOver;
    } else {
        const Template* prefab = _DinoData ? _DinoData->DinoPrefab.get() : nullptr;
        GameObject* copy = prefab ? GameObject::Instantiate(*prefab, place) : nullptr;
        dino = copy ? copy->GetComponent<Dinosaur>() : nullptr;
        if (!dino) {
            Log::Error("EatGame: no dinosaur to feed — set _DinoData in the scene or start through MainGame");
            return;
        }
        if (Transform* art = BowlArtOf(dino)) art->gameObject()->SetActive(true);
    }
    _Dinosaur = dino;

    Ref<EatGame> self(this);
    Tweens::Move(dino->transform(), dino->eatValues.Position, kWalkInSeconds, {.ease = Ease::OutQuad})
        .OnFinish([self, bowlAfter] {
            if (EatGame* g = self.get()) g->DropBowl(bowlAfter);
        });
    dino->InitForEatingGame(_DinoData ? _DinoData->Roar : nullptr, nullptr);
    // Until this is set FoodDropped ignores every food, and it stays that way if the dinosaur has
    // no bowl.
    _FoodDestination = dino->GetBowl();
    if (!_FoodDestination) Log::Warning("EatGame: the dinosaur has no bowl point; no food can reach it");
    DressBowl(BowlArtOf(dino));
}

void EatGame::DropBowl(float after) {
    Transform* art = BowlArtOf(_Dinosaur.get());
    if (!art) return;
    art->gameObject()->SetActive(true);
    Ref<EatGame> self(this);
    // The offset is where the fall starts: the bowl begins 10 units above its resting place and
    // bounces down onto it.
    Tweens::MoveY(art, kBowlFallHeight, kBowlFallSeconds, {.ease = Ease::OutBounce, .delay = after, .from = From::Offset})
        .OnBegin([self] {
            EatGame* g = self.get();
            if (!g) return;
            if (AudioSource* a = g->_AudioSource.get(); a && g->_BowlFallClip) a->PlayOneShot(g->_BowlFallClip);
        });
}

// The front of the bowl hides the lower part of a food lying in it.
void EatGame::DressBowl(Transform* bowlArt) {
    // Looking for the child by name keeps a bowl from getting a second mask when it is dressed
    // again.
    if (!bowlArt || !_BowlFront || bowlArt->Find("BowlFront")) return;
    GameObject* front = GameObject::Create("BowlFront", bowlArt);
    front->AddComponent<SpriteMask>()->SetSprite(_BowlFront);
}

// --- Feeding ---

void EatGame::FoodDropped(FoodOption* foodOption) {
    Transform* bowl = _FoodDestination.get();
    if (!foodOption || !bowl) return;
    Transform* food = foodOption->transform();
    food->SetParent(bowl, true);
    const Vector3 target = bowl->position();
    Transform* art = bowl->parent();

    Ref<EatGame> self(this);
    Ref<FoodOption> dropped(foodOption);
    // Times from the drop: the food flies until 0.4 s, the bowl squashes and recovers by 0.6 s,
    // and the tasting begins at 1.1 s.
    Sequence seq = Tweens::NewSequence();
    seq.At(0, Tweens::Jump(food, {.end = target, .power = 3, .jumps = 1}, 0.4f, {.ease = Ease::InSine}));
    seq.At(0, Tweens::Scale(food, 1.0f, 0.4f, {.ease = Ease::InSine}));
    // Shortly before landing the food changes to the bowl's sorting layer and turns on its mask,
    // so it sinks behind the front instead of being drawn over it.
    seq.CallAt(0.3f, [self, dropped] {
        FoodOption* f = dropped.get();
        if (!f) return;
        if (SpriteRenderer* r = f->_SpriteRenderer.get()) r->SetSortingLayerName("FoodBowl");
        f->SetMask(true);
        EatGame* g = self.get();
        if (g && g->_AudioSource && g->_foodInBowlClip) g->_AudioSource->PlayOneShot(g->_foodInBowlClip);
    });
    if (art) {
        // Squashed flat and wide; the depth axis keeps its own scale so the art never degenerates.
        const Vector3 own = art->localScale();
        seq.At(0.4f, Tweens::Scale(art, Vector3{1.2f, 0.8f, own.z}, 0.1f, {.ease = Ease::OutQuad}));
        seq.At(0.5f, Tweens::Scale(art, own, 0.1f, {.ease = Ease::OutQuad}));
    }
    seq.CallAt(kTasteAfter, [self, dropped] {
        if (EatGame* g = self.get()) g->TryFood(dropped.get());
    });
}

void EatGame::TryFood(FoodOption* foodOption) {
    if (!foodOption) return;
    // Counts refused foods as well as eaten ones, and does so before the reaction has played.
    ++tastings;
    Taste(Ref<EatGame>(this), Ref<FoodOption>(foodOption));
}

// --- Analytics ---

std::string EatGame::DinoName() const { return MinigameEvents::PlayedDinoName(_DinoData); }

void EatGame::FirebaseStartMiniGame() {
    _timeAtStartMiniGame = Time::time();
    MinigameEvents::LogPlay("feed", DinoName());
}

void EatGame::FirebaseDoneMiniGame() {
    // Logs the seconds since the start: begun at 30 and eaten at 95 gives 65.
    MinigameEvents::LogLeave("feed", DinoName(), static_cast<double>(Time::time() - _timeAtStartMiniGame));
}
