/*
 * Builds the habitats as a ring and keeps only the current one and its two neighbours active.
 * BuildCarousel fills biomas in ID order and picks the opening index; SetBiomasInPosition then
 * places the three, and the picture handling follows currentBiomaIndex. A swipe enters through
 * SetNextBioma or SetPreviousBioma, which go by ID through SetCurrentBioma to a fresh layout.
 * Awake must have set _PlayerData before the build, as it decides which habitats are open.
 */
#include "game/museum/Museum.h"

#include <algorithm>
#include <optional>

#include "engine/anim/SkeletonArt.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/museum/Bioma.h"
#include "game/museum/CameraDrag.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;

void Museum::Awake() {
    RegisterLatest(Instance, this);
    if (MainGame::Instance && MainGame::Instance->playerData) {
        _PlayerData = MainGame::Instance->playerData.get();
    } else {
        // Without the controller's data the museum owns its own; _PlayerData only points to it.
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
    // Last, because the habitats are centred on the camera's resting place and this moves it
    // aside.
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

    const std::vector<const SO_Dinosaur*> defs = SpeciesById();
    const SO_Dinosaur* current = MainGame::Instance ? MainGame::Instance->_dinoData : nullptr;
    const int opening = OpeningIndex(defs, _PlayerData, current, false);
    const int n = static_cast<int>(defs.size());
    for (const SO_Dinosaur* d : defs) {
        const bool open = _PlayerData && _PlayerData->HasHabitat(d->ID);
        const Template* t = open ? d->Bioma.get() : BiomaClosed;
        // Habitats far from the opening one are built as shapes only; their pictures come when
        // a swipe brings them near.
        std::optional<SceneKit::ArtOnDemand> shapesOnly;
        // biomas.size() is the index of the habitat about to be built. The optional lives until
        // the end of this pass, so it covers the Instantiate below.
        if (Distance(static_cast<int>(biomas.size()), opening, n) > kPictureReach) shapesOnly.emplace();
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
        // An empty replacement also gets its ID here, so SetCurrentBioma can still find it.
        if (open) b->Init(d);
        else b->InitLocked(d);
        biomas.push_back(b);
    }
    preparedPictures.clear();   // what the near habitats use, they hold; the rest may go
    if (biomas.empty()) return;
    currentBiomaIndex = std::clamp(opening, 0, static_cast<int>(biomas.size()) - 1);
}

std::vector<const SO_Dinosaur*> Museum::SpeciesById() {
    std::vector<const SO_Dinosaur*> defs = SO_Dinosaur::LoadAll();
    std::stable_sort(defs.begin(), defs.end(), [](const SO_Dinosaur* a, const SO_Dinosaur* b) { return a->ID < b->ID; });
    return defs;
}

// The current species wins if it is open or being unlocked; otherwise the last open one in ID
// order. With indices 0 and 2 open and no current species the result is 2, with none open it is 0.
int Museum::OpeningIndex(const std::vector<const SO_Dinosaur*>& byId, const PlayerData* data, const SO_Dinosaur* current,
                         bool unlocking) {
    int lastOpen = -1;
    for (std::size_t i = 0; i < byId.size(); ++i) {
        if (current && byId[i] == current && (unlocking || (data && data->HasHabitat(current->ID)))) return static_cast<int>(i);
        if (data && data->HasHabitat(byId[i]->ID)) lastOpen = static_cast<int>(i);
    }
    return std::max(lastOpen, 0);
}

// Shortest way round the ring. For a = 9, b = 1, n = 10 the direct way is 8 steps and the other 2,
// so the result is 2. Adding n before the second remainder turns a negative difference into a
// valid step count.
int Museum::Distance(int a, int b, int n) {
    if (n <= 0) return 0;
    const int d = ((a - b) % n + n) % n;
    return std::min(d, n - d);
}

void Museum::KeepPicturesNear() {
    const int n = static_cast<int>(biomas.size());
    bool released = false;
    for (int i = 0; i < n; ++i) {
        Bioma* b = biomas[static_cast<std::size_t>(i)].get();
        if (!b) continue;
        // ReleasePictures stands left of the || so that it runs for every distant habitat; the
        // other way round, the first release would stop the rest.
        if (Distance(i, currentBiomaIndex, n) <= kPictureReach) b->MakePictures();
        else released = b->ReleasePictures() || released;
    }
    // The cache lets go of what no habitat shows any more, over the frames to come.
    if (released) TextureCache::Trim(Release::OverNextFrames);
}

void Museum::SlideCameraIn() {
    Camera* cam = Camera::main();
    if (!cam) return;
    Transform* t = cam->transform();
    const Vector3 p = t->position();
    t->SetPosition({p.x - kSlideInOffset, p.y, p.z});
    // OutBack overshoots the resting place slightly before settling. Each step is announced so the
    // layers follow.
    Tweens::MoveX(t, p.x, kSlideInSeconds, {.ease = Ease::OutBack}).OnStep([] { CameraDrag::RaiseCameraDrag(); });
    // Announces the shifted starting position itself, without waiting for a step of the glide.
    CameraDrag::RaiseCameraDrag();
}

Bioma* Museum::GetCurrentBioma() const {
    if (currentBiomaIndex < 0 || currentBiomaIndex >= static_cast<int>(biomas.size())) return nullptr;
    return biomas[static_cast<std::size_t>(currentBiomaIndex)].get();
}

Bioma* Museum::GetNextBioma(int index) const {
    if (biomas.empty()) return nullptr;
    const int n = static_cast<int>(biomas.size());
    // The ring closes here: the last index leads to 0.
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
    // The new current habitat keeps its position and the neighbours are laid out round it, so the
    // camera can glide there from where it is. An unknown ID leaves the index as it was.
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
    KeepPicturesNear();
    current->transform()->SetPosition({at.x, at.y, 0});
    if (next && next != current) {
        // Half of each floor makes the edges meet: widths 20 and 24 put the centres 22 apart.
        const float d = current->FloorWidth() / 2 + next->FloorWidth() / 2;
        next->transform()->SetPosition({at.x + d, at.y, 0});
    }
    // With two habitats the neighbour on both sides is the same one: it ends up on the left.
    if (previous && previous != current) {
        const float d = current->FloorWidth() / 2 + previous->FloorWidth() / 2;
        previous->transform()->SetPosition({at.x - d, at.y, 0});
    }
}
