/*
 * Sets up the close-up hall and, separately, a template for each species' close-up set.
 * Registration ties each content name to BuildCloseUpSet, which fills a root when that template is
 * instantiated, and gives the scene its prepare and build steps. Those two steps share g_prepared,
 * through which the sprites from MakeAssets reach BuildInspectScene. That builder puts up only the
 * hall and an empty placeholder for the Inspect controller; the set's pictures and puppet come
 * from the template.
 */
#include "game/scenes/InspectScene.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "game/inspect/Inspect.h"
#include "game/scenes/MuseumContent.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::Inspect);
constexpr float kHallPixelsPerUnit = 96;  // the hall is a little wider than the widest phone's view

enum Order : int { kHall = -100, kFrames = -90, kBeam = -80, kStars = -70 };

// The view component is added before anything can fail, so a root whose content cannot be read, or
// whose species has no puppet, still carries a DinoInspect, only with no dinosaur set here.
void BuildCloseUpSet(const SO_Dinosaur& species, const std::string& content, GameObject& root) {
    auto* view = root.AddComponent<DinoInspect>();
    MuseumContent::CloseUp set;
    if (!MuseumContent::LoadCloseUp(content, set)) return;
    for (const auto& p : set.items) MuseumContent::Build(p, root.transform());
    const Template* puppet = species.DinoPrefab.get();
    if (!puppet) return;
    GameObject* g = GameObject::Instantiate(*puppet, root.transform());
    g->SetName("InspectDino");
    g->transform()->SetLocalPosition({set.puppet.at.x, set.puppet.at.y, 0});
    // Mirroring is a negative x scale: 0.8 with flip gives (-0.8, 0.8, 1), so the puppet turns
    // round but stays upright.
    g->transform()->SetLocalScale({set.puppet.flip ? -set.puppet.scale : set.puppet.scale, set.puppet.scale, 1});
    auto* dino = g->GetComponent<Dinosaur>();
    if (dino && dino->skeletonRenderer) dino->skeletonRenderer->SetSortingOrder(set.puppet.order);
    if (dino && dino->_GroundShadow) {
        dino->_GroundShadow->gameObject()->SetActive(true);
        // One order below the puppet keeps the shadow behind it: a puppet at order 5 puts the
        // shadow at 4.
        if (auto* s = dino->_GroundShadow->GetComponent<SpriteRenderer>()) s->SetSortingOrder(set.puppet.order - 1);
    }
    view->dinosaur = dino;
}

struct Assets {
    std::vector<std::shared_ptr<Sprite>> art;
    std::shared_ptr<Sprite> hall, frameLeaf, frameEgg, beam, star;
    // Type-erased handles that nothing here reads; they are kept so that the prepared puppets live
    // as long as the scene's assets.
    std::vector<std::shared_ptr<const void>> puppets;
};
PreparedAssets<Assets> g_prepared;

Assets MakeAssets() {
    Assets a;
    std::vector<std::string> sets;
    // The inspected species' set and puppet (every species' when the scene is loaded by itself).
    for (const SO_Dinosaur* d : SpeciesChoice::ToPrepare()) {
        if (d->Inspect) sets.push_back(d->Inspect.name);
        if (!d->Puppet.slug.empty()) a.puppets.push_back(DinoTemplates::Prepare(d->Puppet.slug));
    }
    a.art = MuseumContent::PrepareArt({}, sets);
    // Between the pillars' rounded ends (205 to 835 of 1100) the hall's wall and pillars run
    // straight down: those rows are a few texels stretched. Left and right together are its
    // whole width, so nothing across is stretched.
    a.hall = Sprite::FromSvgFileSliced("art/museum/hall_wall.svg", {.left = 1100, .bottom = 270, .right = 1100, .top = 210},
                                       kHallPixelsPerUnit);
    a.frameLeaf = Art("art/museum/frame_leaf.svg", {MuseumContent::kPixelsPerUnit});
    a.frameEgg = Art("art/museum/frame_egg.svg", {MuseumContent::kPixelsPerUnit});
    a.beam = Art("art/museum/light_beam.svg", {MuseumContent::kPixelsPerUnit});
    a.star = Art("art/museum/star.svg", {MuseumContent::kPixelsPerUnit});
    return a;
}

// Picks the lowest ID whatever the catalogue's order: IDs 3, 1, 2 give 1. On equal IDs the earlier
// entry stays, and an empty catalogue gives null.
const SO_Dinosaur* FirstSpecies() {
    const SO_Dinosaur* first = nullptr;
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
        if (!first || d->ID < first->ID) first = d;
    return first;
}

void BuildInspectScene(Scene) {
    const Assets& a = HoldForScene(g_prepared.Take(MakeAssets));
    StandAloneServices();

    // The hall stands where the camera is: it comes straight from the habitat that was touched.
    Vector3 at{0, 0, 0};
    // Looked up after StandAloneServices, so that a camera made there is found too. Only x and y
    // are taken: a camera at (12, 0, -10) puts the hall at (12, 0, 0). With no camera the hall
    // stands at the origin.
    if (Camera* cam = Camera::main()) {
        const Vector3 p = cam->transform()->position();
        at = {p.x, p.y, 0};
    }
    GameObject* hall = GameObject::Create("Hall");
    hall->transform()->SetPosition(at);
    SpriteObject("Wall", hall->transform(), a.hall, {0, 0, 0}, kHall);
    SpriteObject("FrameLeaf", hall->transform(), a.frameLeaf, {-4.3f, 1.6f, 0}, kFrames);
    SpriteObject("FrameEgg", hall->transform(), a.frameEgg, {4.3f, 1.6f, 0}, kFrames);
    GameObject* beam = SpriteObject("Spotlight", hall->transform(), a.beam, {0, 0.3f, 0}, kBeam);
    Pulse(beam->transform(), 1.03f, 1.8f);
    const Vector3 stars[] = {{-2.6f, 3.6f, 0}, {2.9f, 3.3f, 0}, {-7.2f, 3.9f, 0}, {7.4f, 3.7f, 0}};
    int n = 0;
    for (const Vector3& s : stars) {
        GameObject* star = SpriteObject(("Star" + std::to_string(n)).c_str(), hall->transform(), a.star, s, kStars);
        // The name above uses n before it is raised here, so Star0 to Star3 pulse over 0.9, 1.1,
        // 1.3 and 1.5 seconds and do not beat together.
        Pulse(star->transform(), 1.25f, 0.9f + 0.2f * static_cast<float>(n++));
    }

    GameObject* root = GameObject::Create("Inspect");
    GameObject* placeholder = GameObject::Create("InspectPrefabPlaceholder", root->transform());
    auto* inspect = root->AddComponent<Inspect>();
    inspect->InspectPrefabPlaceholder = placeholder->transform();
    inspect->_dinoData = FirstSpecies();
}

}  // namespace

void RegisterInspectScene() {
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll()) {
        if (!d->Inspect) continue;
        const SO_Dinosaur* species = d;
        const std::string content = d->Inspect.name;
        // The builder can run long after this loop, so it captures its own copy of the name. The
        // species is captured as a pointer, so the catalogue entry must outlive the template.
        Resources::RegisterTemplate({content, [species, content](GameObject& root) { BuildCloseUpSet(*species, content, root); }});
    }
    BuildSettings::Register({kBuildIndex, "Inspect", [] { g_prepared.Prepare(MakeAssets); }, BuildInspectScene});
}
