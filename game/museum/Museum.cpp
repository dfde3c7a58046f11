#include "game/museum/Museum.h"

#include <algorithm>

#include "engine/anim/SkeletonArt.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/museum/Bioma.h"
#include "game/museum/CameraDrag.h"
#include "game/shell/MainGame.h"

using namespace engine;

void Museum::Awake() {
    RegisterLatest(Instance, this);
    if (MainGame::Instance && MainGame::Instance->playerData) {
        _PlayerData = MainGame::Instance->playerData.get();
    } else {
        ownData_ = std::make_unique<PlayerData>();
        _PlayerData = ownData_.get();
    }
}

void Museum::Start() {
    BuildCarousel();
    Camera* cam = Camera::main();
    if (cam) {
        const Vector3 p = cam->transform()->position();
        SetBiomasInPosition({p.x, p.y});
    } else {
        SetBiomasInPosition({0, 0});
    }
    SlideCameraIn();
}

void Museum::BuildCarousel() {
    PuppetLibrary::SmallerAtlases small(kPuppetAtlasScale);   // as the scene's prepare made them
    Transform* parent = CarruselPlaceholder.get();
    if (!parent) {
        Log::Error("Museum: no carousel placeholder, the habitats are not built");
        return;
    }
    for (int i = parent->childCount() - 1; i >= 0; --i) engine::Destroy(parent->GetChild(i)->gameObject());
    biomas.clear();

    std::vector<const SO_Dinosaur*> defs = SO_Dinosaur::LoadAll();
    std::stable_sort(defs.begin(), defs.end(), [](const SO_Dinosaur* a, const SO_Dinosaur* b) { return a->ID < b->ID; });
    int lastOpen = -1;
    for (const SO_Dinosaur* d : defs) {
        const bool open = _PlayerData && _PlayerData->HasHabitat(d->ID);
        const Template* t = open ? d->Bioma.get() : BiomaClosed;
        GameObject* g = t ? GameObject::Instantiate(*t, parent) : nullptr;
        Bioma* b = g ? g->GetComponent<Bioma>() : nullptr;
        if (!b) {
            // A habitat that cannot be built leaves a gap in the carousel rather than shifting
            // every later species off its ID position.
            Log::Error("Museum: the habitat of '" + d->Name + "' has no Bioma — check its template");
            if (g) engine::Destroy(g);
            g = GameObject::Create("BiomaMissing" + std::to_string(d->ID), parent);
            b = g->AddComponent<Bioma>();
        }
        if (open) {
            b->Init(d);
            lastOpen = static_cast<int>(biomas.size());
        } else {
            b->InitLocked(d);
        }
        biomas.push_back(b);
    }
    if (biomas.empty()) return;

    const SO_Dinosaur* current = MainGame::Instance ? MainGame::Instance->_dinoData : nullptr;
    if (current && _PlayerData && _PlayerData->HasHabitat(current->ID)) SetCurrentBioma(current->ID);
    else currentBiomaIndex = lastOpen >= 0 ? lastOpen : 0;
}

void Museum::SlideCameraIn() {
    Camera* cam = Camera::main();
    if (!cam) return;
    Transform* t = cam->transform();
    const Vector3 p = t->position();
    t->SetPosition({p.x - kSlideInOffset, p.y, p.z});
    Tweens::MoveX(t, p.x, kSlideInSeconds, {.ease = Ease::OutBack}).OnStep([] { CameraDrag::RaiseCameraDrag(); });
    CameraDrag::RaiseCameraDrag();
}

Bioma* Museum::GetCurrentBioma() const {
    if (currentBiomaIndex < 0 || currentBiomaIndex >= static_cast<int>(biomas.size())) return nullptr;
    return biomas[static_cast<std::size_t>(currentBiomaIndex)].get();
}

Bioma* Museum::GetNextBioma(int index) const {
    if (biomas.empty()) return nullptr;
    const int n = static_cast<int>(biomas.size());
    return biomas[static_cast<std::size_t>(index >= n - 1 ? 0 : index + 1)].get();
}

Bioma* Museum::GetPreviousBioma(int index) const {
    if (biomas.empty()) return nullptr;
    const int n = static_cast<int>(biomas.size());
    return biomas[static_cast<std::size_t>(index <= 0 ? n - 1 : index - 1)].get();
}

void Museum::SetCurrentBioma(int ID) {
    for (std::size_t i = 0; i < biomas.size(); ++i) {
        if (biomas[i] && biomas[i]->ID == ID) {
            currentBiomaIndex = static_cast<int>(i);
            break;
        }
    }
    if (Bioma* current = GetCurrentBioma()) {
        const Vector3 p = current->transform()->position();
        SetBiomasInPosition({p.x, p.y});
    }
}

void Museum::SetNextBioma() {
    if (Bioma* next = GetNextBioma(currentBiomaIndex)) SetCurrentBioma(next->ID);
}

void Museum::SetPreviousBioma() {
    if (Bioma* previous = GetPreviousBioma(currentBiomaIndex)) SetCurrentBioma(previous->ID);
}

void Museum::SetBiomasInPosition(Vector2 at) {
    Bioma* current = GetCurrentBioma();
    if (!current) return;
    Bioma* next = GetNextBioma(currentBiomaIndex);
    Bioma* previous = GetPreviousBioma(currentBiomaIndex);
    for (const Ref<Bioma>& b : biomas) {
        if (!b || b.get() == current) continue;
        b->gameObject()->SetActive(b.get() == next || b.get() == previous);
    }
    current->gameObject()->SetActive(true);
    current->transform()->SetPosition({at.x, at.y, 0});
    if (next && next != current) {
        const float d = current->FloorWidth() / 2 + next->FloorWidth() / 2;
        next->transform()->SetPosition({at.x + d, at.y, 0});
    }
    // With two habitats the neighbour on both sides is the same one: it ends up on the left.
    if (previous && previous != current) {
        const float d = current->FloorWidth() / 2 + previous->FloorWidth() / 2;
        previous->transform()->SetPosition({at.x - d, at.y, 0});
    }
}
