/*
 * Runs one habitat of the carousel, open or closed. Init and InitLocked set the species and the
 * locked flag, which then decides whether coming into view wakes puppets and what a tap does.
 * Saved dinosaurs come from the shared player data, matched by ID. Camera notifications from the
 * hub drive the layer shift, while drags are handed to the CameraDrag component, so the habitat
 * itself keeps only the isDragging flag.
 */
#include "game/museum/Bioma.h"

#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/Dinosaur.h"
#include "game/museum/CameraDrag.h"
#include "game/museum/Museum.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {

// The museum's data comes first, since it may hold its own when there is no controller.
PlayerData* Store() {
    if (Museum::Instance && Museum::Instance->_PlayerData) return Museum::Instance->_PlayerData;
    if (MainGame::Instance && MainGame::Instance->playerData) return MainGame::Instance->playerData.get();
    return nullptr;
}

// The controller's drag component, or the museum's own when the scene runs alone.
CameraDrag* Dragger() {
    if (MainGame::Instance)
        if (auto* d = dynamic_cast<CameraDrag*>(MainGame::Instance->_CameraDrag.get())) return d;
    return CameraDrag::Instance.get();
}

}  // namespace

void Bioma::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::CameraDrag, [this] { CameraDragging(); });
    // Coming back into view wakes the puppets again, each with a fresh idle cycle.
    if (_dinoData && !locked) WakePuppets();
}

// Sets the layers for the present camera position, without waiting for the next notification.
void Bioma::Start() { CameraDragging(); }

void Bioma::Init(const SO_Dinosaur* dinoData) {
    _dinoData = dinoData;
    locked = false;
    if (!dinoData) return;
    ID = dinoData->ID;
    // OnEnable wakes nothing until _dinoData is set, so the first waking happens here.
    WakePuppets();
}

void Bioma::WakePuppets() {
    PlayerData* store = Store();
    if (!store || !_dinoData) return;
    const DinoHabitat* habitat = nullptr;
    for (const DinoHabitat& h : store->_dinoHabitats)
        if (h.id == ID) {
            habitat = &h;
            break;
        }
    if (!habitat) return;
    // Dinosaur i goes to puppet i and the shorter list sets the limit: six saved and four puppets
    // wake four, two saved wake only the first two.
    for (std::size_t i = 0; i < habitat->dinos.size() && i < _Dinosaurs.size(); ++i) {
        Dinosaur* puppet = _Dinosaurs[i].get();
        if (!puppet) continue;
        puppet->gameObject()->SetActive(true);
        const std::vector<Color> colors = habitat->dinos[i].Colors();
        puppet->InitForMuseum(&colors);
    }
}

void Bioma::InitLocked(const SO_Dinosaur* dinoData) {
    _dinoData = dinoData;
    locked = true;
    if (!dinoData) return;
    ID = dinoData->ID;
    gameObject()->SetName("BiomaClosed" + std::to_string(ID));
    for (const Ref<GameObject>& shape : DinoShapes)
        if (shape) shape->SetActive(false);
    // The silhouette is picked by ID as an index, so an ID outside the list leaves all of them
    // hidden.
    if (ID >= 0 && ID < static_cast<int>(DinoShapes.size()) && DinoShapes[static_cast<std::size_t>(ID)])
        DinoShapes[static_cast<std::size_t>(ID)]->SetActive(true);
}

void Bioma::CameraDragging() {
    Camera* cam = Camera::main();
    if (!cam) return;
    // 0.5 is the centre of the view. At 0.75 the shift is -0.25, which puts Inside at -0.0125 and
    // Far at -0.005 with the default factors.
    const float v = cam->WorldToViewportPoint(transform()->position()).x;
    const float shift = -(v - 0.5f);
    if (Inside) {
        const Vector3 p = Inside->localPosition();
        Inside->SetLocalPosition({shift * insideMovement, 0, p.z});
    }
    if (Far) {
        const Vector3 p = Far->localPosition();
        Far->SetLocalPosition({shift * farMovement, 0, p.z});
    }
}

void Bioma::LoadInspect() {
    if (MainGame::Instance) MainGame::Instance->LoadInspect(_dinoData);
}

float Bioma::FloorWidth() const { return floor ? floor->bounds().size().x : 0; }

void Bioma::OnPointerClick(PointerEventData&) {
    if (isDragging) return;
    if (!locked) {
        LoadInspect();
        return;
    }
    // A closed habitat has no dinosaur to show yet: it answers with a wobble and a squeak.
    if (lockedSound) lockedSound->Play();
    Transform* t = wobble ? wobble.get() : transform();
    // Repeated taps replay the sound and raise the event, but a shake still running is not started
    // again.
    if (!wobbleTween_.active())
        wobbleTween_ = Tweens::ShakeRotation(t, {.strength = {0, 0, 7}, .vibrato = 14}, 0.5f);
    if (LockedTapped.HasHandlers()) LockedTapped.Raise();
}

void Bioma::OnBeginDrag(PointerEventData& e) {
    isDragging = true;
    if (CameraDrag* d = Dragger()) d->OnBeginDrag(e);
}

void Bioma::OnDrag(PointerEventData& e) {
    if (CameraDrag* d = Dragger()) d->OnDrag(e);
}

void Bioma::OnEndDrag(PointerEventData& e) {
    if (CameraDrag* d = Dragger()) d->OnEndDrag(e);
    // Cleared only after the hand-over, so clicks stay ignored until the drag has been dealt with.
    isDragging = false;
}

std::vector<SpriteRenderer*> Bioma::Pictures() const {
    std::vector<SpriteRenderer*> out;
    for (Transform* layer : {Far.get(), Inside.get()})
        if (layer)
            for (SpriteRenderer* r : layer->gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) out.push_back(r);
    if (SpriteRenderer* f = floor.get()) out.push_back(f);
    return out;
}

void Bioma::MakePictures() {
    for (SpriteRenderer* r : Pictures())
        if (const auto& sprite = r->sprite()) sprite->MakeRaster();
}

bool Bioma::ReleasePictures() {
    bool any = false;
    for (SpriteRenderer* r : Pictures())
        if (const auto& sprite = r->sprite()) {
            // Read before the release; only a finished picture counts towards the result.
            any = any || sprite->rasterReady();
            sprite->ReleaseRaster();   // one still being made is dropped when it comes
        }
    return any;
}
