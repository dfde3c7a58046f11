/*
 * Builds the museum: a carousel root with the Museum component, and the habitat templates it is
 * filled from. Registration stores one template per species with a habitat, plus one closed
 * habitat shared by the rest. As a load starts, PlanPictures works out on the main thread which
 * habitats need pictures and leaves the list in a mutex-guarded plan. MakeAssets takes that list
 * and makes the pictures, puppets and sounds, which BuildMuseumScene then hands to the museum and
 * the scene. The templates must be registered before the scene is built, because the builder looks
 * the closed one up by name.
 */
#include "game/scenes/MuseumScene.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/SkeletonRenderer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/museum/Bioma.h"
#include "game/museum/CameraDrag.h"
#include "game/museum/Museum.h"
#include "game/scenes/MuseumContent.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::Museum);
constexpr float kHabitatHeight = 10;               // a habitat takes touches over the whole view height
constexpr float kSurfaceDepth = 30;                // the drag surface lies behind every habitat
constexpr Color kSilhouette = Palette::WithAlpha(Palette::Outline, 0.88f);
constexpr const char* kSwipe = "whoosh";
constexpr const char* kLocked = "boing";


// The layers and floor every habitat has; returns the floor's width.
float BuildGrounds(const MuseumContent::Habitat& h, GameObject& root, Bioma& bioma) {
    // Far and inside scenery get separate parents so that Bioma can move each layer as a whole, by
    // its own movement amount.
    GameObject* far = GameObject::Create("Far", root.transform());
    for (const auto& p : h.far) MuseumContent::Build(p, far->transform());
    GameObject* inside = GameObject::Create("Inside", root.transform());
    for (const auto& p : h.inside) MuseumContent::Build(p, inside->transform());
    bioma.Far = far->transform();
    bioma.Inside = inside->transform();
    bioma.farMovement = h.farMovement;
    bioma.insideMovement = h.insideMovement;
    float width = 0;
    if (!h.floor.art.empty()) {
        GameObject* floor = MuseumContent::Build(h.floor, root.transform());
        floor->SetName("Floor");
        bioma.floor = floor->GetComponent<SpriteRenderer>();
        width = bioma.FloorWidth();
    }
    // The touch area is as wide as the floor. A habitat without floor art keeps width 0, so its
    // collider has no width either.
    root.AddComponent<BoxCollider2D>()->size = {width, kHabitatHeight};
    return width;
}

// Fills `root` as the habitat of one species. If the content can't be loaded, the root keeps its
// name and a bare Bioma; if the species has no puppet template, the scenery stands without
// dinosaurs.
void BuildOpenHabitat(const SO_Dinosaur& species, const std::string& content, GameObject& root) {
    root.SetName(MuseumNames::Open(species.ID));
    auto* bioma = root.AddComponent<Bioma>();
    MuseumContent::Habitat h;
    if (!MuseumContent::LoadHabitat(content, h)) return;
    BuildGrounds(h, root, *bioma);
    const Template* puppet = species.DinoPrefab.get();
    if (!puppet) return;
    GameObject* dinos = GameObject::Create("Dinos", root.transform());
    for (std::size_t k = 0; k < h.places.size(); ++k) {
        const MuseumContent::Place& place = h.places[k];
        GameObject* g = GameObject::Instantiate(*puppet, {place.at.x, place.at.y, 0}, dinos->transform());
        g->SetName(MuseumNames::Puppet(species.ID, static_cast<int>(k)));
        // Set again as a local position, so the place counts from the habitat's own origin
        // wherever the carousel has put it.
        g->transform()->SetLocalPosition({place.at.x, place.at.y, 0});
        // A negative x scale mirrors the puppet: scale 0.5 with flip gives (-0.5, 0.5), the same
        // size facing the other way.
        g->transform()->SetLocalScale({place.flip ? -place.scale : place.scale, place.scale, 1});
        auto* dino = g->GetComponent<Dinosaur>();
        if (dino && dino->skeletonRenderer) dino->skeletonRenderer->SetSortingOrder(place.order);
        // Standing on the ground: the soft shadow under the feet.
        if (dino && dino->_GroundShadow) {
            dino->_GroundShadow->gameObject()->SetActive(true);
            // One order below the puppet's own, so with place order 12 the shadow draws at 11,
            // under the feet.
            if (auto* s = dino->_GroundShadow->GetComponent<SpriteRenderer>()) s->SetSortingOrder(place.order - 1);
        }
        g->SetActive(false);
        // Pushed even when the Dinosaur component is missing, so index k in the list stays the k
        // of the place and of the puppet's name.
        bioma->_Dinosaurs.push_back(dino);
    }
}

// One template serves every locked species: it carries a hidden silhouette for each of them, and
// which one shows is decided after the habitat is instantiated.
void BuildClosedHabitat(GameObject& root) {
    auto* bioma = root.AddComponent<Bioma>();
    MuseumContent::Habitat h;
    if (!MuseumContent::LoadHabitat(MuseumNames::kClosedTemplate, h)) return;
    BuildGrounds(h, root, *bioma);
    // The silhouettes wait behind the rope, in species ID order; the one of this habitat's
    // species is shown.
    GameObject* shapes = GameObject::Create("Shapes", root.transform());
    shapes->transform()->SetLocalPosition({h.silhouette.at.x, h.silhouette.at.y, 0});
    shapes->transform()->SetLocalScale({h.silhouette.scale, h.silhouette.scale, 1});
    bioma->wobble = shapes->transform();
    for (const SO_Dinosaur* d : Museum::SpeciesById()) {
        // The ID becomes a vector index below, and a negative one would turn into a huge unsigned
        // number.
        if (d->ID < 0) continue;
        GameObject* shape = GameObject::Create("Shape" + std::to_string(d->ID), shapes->transform());
        auto* r = shape->AddComponent<SkeletonRenderer>();
        r->startingAnimation = "idle0";
        r->SetPuppet(d->Puppet.slug);
        r->color = kSilhouette;
        r->SetSortingOrder(h.silhouette.order);
        shape->SetActive(false);
        // Grows the list so that the ID itself is the index. IDs 0, 1 and 3 give a list of four
        // whose entry 2 stays empty, so a reader must allow for gaps.
        if (bioma->DinoShapes.size() <= static_cast<std::size_t>(d->ID)) bioma->DinoShapes.resize(static_cast<std::size_t>(d->ID) + 1);
        bioma->DinoShapes[static_cast<std::size_t>(d->ID)] = shape;
    }
    auto* squeak = root.AddComponent<AudioSource>();
    squeak->clip = Synth::Load(kLocked);
    bioma->lockedSound = squeak;
}

void RegisterHabitats() {
    for (const SO_Dinosaur* d : Museum::SpeciesById()) {
        if (!d->Bioma) continue;
        const SO_Dinosaur* species = d;
        const std::string content = d->Bioma.name;
        // The lambda keeps the species by pointer, so the catalogue entry has to outlive the
        // template; the content name is copied.
        Resources::RegisterTemplate({content, [species, content](GameObject& root) { BuildOpenHabitat(*species, content, root); }});
    }
    Resources::RegisterTemplate({MuseumNames::kClosedTemplate, BuildClosedHabitat});
}

// --- The scene's assets --------------------------------------------------------------------

struct Assets {
    std::vector<std::shared_ptr<Sprite>> art;
    std::vector<std::shared_ptr<const void>> puppets;
    std::vector<AudioClipPtr> sounds;
};
PreparedAssets<Assets> g_prepared;

// The habitats whose pictures the next museum's prepare makes: those it opens among, worked out
// on the main thread as its load starts (the player's data is the main thread's). Without a
// plan (the scene built alone) it makes every habitat's.
struct PicturePlan {
    std::mutex mutex;
    std::optional<std::vector<std::string>> habitats;
};
PicturePlan& Plan() {
    static PicturePlan plan;
    return plan;
}

// Without a controller or player data it returns early and leaves the plan untouched.
void PlanPictures() {
    MainGame* game = MainGame::Instance.get();
    const PlayerData* data = game && game->playerData ? game->playerData.get() : nullptr;
    if (!data) return;
    const std::vector<const SO_Dinosaur*> byId = Museum::SpeciesById();
    const SO_Dinosaur* current = game->_dinoData;
    // Made ready during the feeding, the museum opens on the species the feeding unlocks.
    const bool unlocking = SceneManager::GetActiveScene().buildIndex() == static_cast<int>(MainGame::Levels::EatGame);
    const int opening = Museum::OpeningIndex(byId, data, current, unlocking);
    const int n = static_cast<int>(byId.size());
    std::vector<std::string> habitats;
    for (int i = 0; i < n; ++i) {
        if (Museum::Distance(i, opening, n) > Museum::kPictureReach) continue;
        const SO_Dinosaur* d = byId[static_cast<std::size_t>(i)];
        // During the feeding the current species may not be in the player's data yet, so it is
        // counted as open here; otherwise the closed pictures would be made for the very habitat
        // about to be shown.
        const bool open = data->HasHabitat(d->ID) || (unlocking && d == current);
        // Locked species all add the same closed name, so the list can hold it several times.
        habitats.push_back(open && d->Bioma ? d->Bioma.name : MuseumNames::kClosedTemplate);
    }
    std::lock_guard lock(Plan().mutex);
    Plan().habitats = std::move(habitats);
}

Assets MakeAssets() {
    Assets a;
    std::optional<std::vector<std::string>> planned;
    {
        std::lock_guard lock(Plan().mutex);
        // Swapping empties the shared plan, so each plan serves one preparation and a stale one
        // can't narrow the next.
        planned.swap(Plan().habitats);
    }
    std::vector<std::string> habitats{MuseumNames::kClosedTemplate};
    // A named local, so it lives until the function returns and spans every puppet prepared in the
    // loop.
    PuppetLibrary::SmallerAtlases small(Museum::kPuppetAtlasScale);
    for (const SO_Dinosaur* d : Museum::SpeciesById()) {
        if (d->Bioma) habitats.push_back(d->Bioma.name);
        // Every habitat's puppets: those far from the opening one are built too, without pictures.
        if (!d->Puppet.slug.empty()) a.puppets.push_back(DinoTemplates::Prepare(d->Puppet.slug));
    }
    // The plan narrows only the pictures; the fallback list is the closed habitat plus every
    // species' own.
    a.art = MuseumContent::PrepareArt(planned ? *planned : habitats, {});
    for (const char* recipe : {kSwipe, kLocked}) a.sounds.push_back(Synth::Load(recipe));
    return a;
}

void BuildMuseumScene(Scene) {
    std::shared_ptr<Assets> assets = g_prepared.Take(MakeAssets);
    StandAloneServices();

    GameObject* root = GameObject::Create("Museum");
    GameObject* carousel = GameObject::Create("Carrusel", root->transform());
    auto* museum = root->AddComponent<Museum>();
    // The habitats' pictures go with the habitats that show them; the puppets and sounds stay
    // with the scene.
    museum->preparedPictures = std::move(assets->art);
    HoldForScene(std::move(assets));
    museum->CarruselPlaceholder = carousel->transform();
    museum->BiomaClosed = Resources::LoadTemplate(MuseumNames::kClosedTemplate);

    // Alone, the scene has no controller and so no persistent drag surface: it brings one,
    // which goes under the camera when it first runs.
    if (!MainGame::Instance) AddCameraDragSurface(*GameObject::Create("CameraDrag"));
}

}  // namespace

// Shared by the persistent root and the scene running alone, so both get the same surface. Its
// depth is local to whatever the surface hangs under.
void AddCameraDragSurface(GameObject& surface) {
    surface.transform()->SetLocalPosition({0, 0, kSurfaceDepth});
    surface.AddComponent<BoxCollider2D>()->size = {400, 40};
    auto* drag = surface.AddComponent<CameraDrag>();
    drag->_AudioSource = surface.AddComponent<AudioSource>();
    drag->_SwipClip = Synth::Load(kSwipe);
}

void RegisterMuseumScene() {
    RegisterHabitats();
    AddPersistentRootPart([](GameObject&, MainGame& game) {
        if (game.CameraDragObject) AddCameraDragSurface(*game.CameraDragObject);
    });
    AddMainMenuSounds({kSwipe});
    // PlanPictures is registered beside the prepare step because it reads game state that
    // MakeAssets, which may run off the main thread, must not touch.
    BuildSettings::Register({kBuildIndex, "Museum", [] { g_prepared.Prepare(MakeAssets); }, BuildMuseumScene, PlanPictures});
}
