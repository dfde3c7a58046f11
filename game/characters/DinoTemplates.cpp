#include "game/characters/DinoTemplates.h"

#include <map>
#include <mutex>
#include <memory>

#include "engine/anim/PuppetSnapshot.h"
#include "engine/input/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/characters/Dinosaur.h"
#include "game/scenes/Palette.h"

using namespace engine;

namespace {

constexpr float kSnapshotPpw = 100;         // pixels per world unit of the outline and silhouette

// The colouring scene's pictures of the lifeless pose. Made once per species while some scene
// or some dinosaur holds them; the cache only remembers them, it does not keep them.
struct PosePictures {
    std::shared_ptr<Sprite> outline, silhouette;
    Vector2 center;                          // skeleton-space centre of both pictures
    struct Touch {
        std::string slot;
        int drawIndex = 0;
        std::vector<Vector2> points;         // skeleton space, the part's hull in the lifeless pose
    };
    std::vector<std::vector<Touch>> areas;   // by area index
};

std::mutex g_picturesMutex;

std::map<std::string, std::weak_ptr<const PosePictures>>& PicturesCache() {
    static std::map<std::string, std::weak_ptr<const PosePictures>> cache;
    return cache;
}

PosePictures MakePictures(const std::string& slug) {
    PosePictures p;
    Puppet puppet;
    if (!puppet.Load(slug)) return p;
    puppet.animation = "dead";
    puppet.PoseOwn(0);
    RgbaImage pose = SnapshotPose(puppet, kSnapshotPpw, 12, &p.center);
    p.outline = SpriteFromImage(OutlineOf(pose, Palette::Outline, 7), kSnapshotPpw, slug + " outline");
    p.silhouette = SpriteFromImage(SilhouetteOf(pose, Palette::Outline), kSnapshotPpw, slug + " silhouette");
    const Skeleton& sk = *puppet.skeleton();
    const auto& quads = puppet.asset().art->quads;
    for (int area = 0;; ++area) {
        std::string tag = "Part" + std::to_string(area + 1);
        std::vector<PosePictures::Touch> touches;
        for (std::size_t i = 0; i < sk.slots().size(); ++i) {
            const Slot& slot = sk.slots()[i];
            if (!SlotHasAreaTag(slot.name(), tag)) continue;
            PosePictures::Touch t{slot.name(), static_cast<int>(i), {}};
            if (i < quads.size() && quads[i].visible && slot.FinalColor().a > 0.01f)
                for (int k = 0; k < quads[i].count; ++k) t.points.push_back(sk.bones()[slot.bone].world.Apply(quads[i].corners[k]));
            touches.push_back(std::move(t));
        }
        if (touches.empty()) break;
        p.areas.push_back(std::move(touches));
    }
    return p;
}

std::shared_ptr<const PosePictures> PicturesOf(const std::string& slug) {
    std::lock_guard lock(g_picturesMutex);
    auto& cache = PicturesCache();
    if (auto held = cache[slug].lock()) return held;
    auto made = std::make_shared<const PosePictures>(MakePictures(slug));
    cache[slug] = made;
    return made;
}

std::shared_ptr<Sprite> Picture(const std::string& file) {
    return Sprite::FromSvgFile("puppets/" + file, file == "bowl.svg" ? 75 : kSnapshotPpw);
}

SpriteRenderer* AddSprite(GameObject& g, std::shared_ptr<Sprite> sprite, int order, Color color = Color::white()) {
    auto* s = g.AddComponent<SpriteRenderer>();
    s->SetSprite(std::move(sprite));
    s->SetSortingOrder(order);
    s->SetColor(color);
    return s;
}

void BuildPrefab(const PuppetPlacement& settings, GameObject& root) {
    auto* dino = root.AddComponent<Dinosaur>();
    dino->Roar = root.AddComponent<AudioSource>();
    dino->colorValues = {settings.colorPosition, Vector3(settings.colorScale, settings.colorScale, 1)};
    dino->eatValues = {settings.eatPosition, Vector3(settings.eatScale, settings.eatScale, 1)};

    // Drawn back to front: ground shadow, silhouette, outline ring, the puppet.
    GameObject* ground = GameObject::Create("GroundShadow", root.transform());
    ground->transform()->SetLocalPosition({0.1f, 0.02f, 0});
    AddSprite(*ground, Picture("ground_shadow.svg"), -3);
    ground->SetActive(false);
    dino->_GroundShadow = ground->transform();

    dino->puppetSlug = settings.slug;
    GameObject* skeleton = GameObject::Create("Skeleton", root.transform());
    auto* renderer = skeleton->AddComponent<SkeletonRenderer>();
    renderer->startingAnimation = "idle0";
    renderer->SetPuppet(settings.slug);
    auto* animator = skeleton->AddComponent<Animator>();
    animator->SetController(AnimatorController::Load(DinoTemplates::kMoodController));
    dino->skeletonRenderer = renderer;

    GameObject* bowlArt = GameObject::Create("BowlArt", root.transform());
    bowlArt->transform()->SetLocalPosition({settings.bowlOffset.x, settings.bowlOffset.y, 0});
    AddSprite(*bowlArt, Picture("bowl.svg"), 1);
    GameObject* bowl = GameObject::Create("Bowl", bowlArt->transform());
    bowl->transform()->SetLocalPosition({0, 0.2f, 0});  // where food lands, just inside the rim
    bowlArt->SetActive(false);
    dino->_Bowl = bowl->transform();
}

void BuildUnlockImage(const PuppetPlacement& settings, GameObject& root) {
    GameObject* puppet = GameObject::Create("Puppet", root.transform());
    auto* dino = puppet->AddComponent<Dinosaur>();
    auto* graphic = puppet->AddComponent<SkeletonGraphic>();
    graphic->startingAnimation = "idle0";
    graphic->unitsPerWorld = 70;  // about 560 canvas units wide on the 1920 x 1080 reference
    if (graphic->SetPuppet(settings.slug)) {
        Rect b = graphic->puppet().asset().art->setupBounds;
        graphic->origin = {b.x + b.width / 2, b.y + b.height / 2};  // the dinosaur centred on the card
    }
    dino->skeletonGraphic = graphic;
}

}  // namespace

std::vector<PuppetPlacement> DinoTemplates::Species() {
    std::vector<PuppetPlacement> out;
    for (const SO_Dinosaur* def : SO_Dinosaur::LoadAll())
        if (!def->Puppet.slug.empty()) out.push_back(def->Puppet);
    return out;
}

std::shared_ptr<const void> DinoTemplates::Prepare(const std::string& slug, Parts parts) {
    struct Held {
        PuppetAsset puppet;   // the library lets go of a puppet no scene holds
        std::shared_ptr<const PosePictures> pictures;
        std::shared_ptr<Sprite> shadow, bowl;
    };
    return std::make_shared<const Held>(Held{PuppetLibrary::Load(slug), parts == Parts::ForColoring ? PicturesOf(slug) : nullptr,
                                             Picture("ground_shadow.svg"), Picture("bowl.svg")});
}

// The colouring's parts: the dark silhouette and the line drawing of its lifeless pose, and its
// touch areas. Only the colouring shows them, so only it pays for their pictures.
void DinoTemplates::AddColorParts(Dinosaur& dino) {
    if (dino._ColorAreas) return;   // added once
    GameObject& root = *dino.gameObject();
    const auto held = PicturesOf(dino.puppetSlug);
    const PosePictures& pics = *held;
    GameObject* shadow = GameObject::Create("Shadow", root.transform());
    shadow->transform()->SetLocalPosition({pics.center.x + 0.14f, pics.center.y - 0.1f, 0});
    AddSprite(*shadow, pics.silhouette, -2, Color(1, 1, 1, 0.35f));
    shadow->SetActive(false);
    dino._Shadow = shadow->transform();

    GameObject* outline = GameObject::Create("Outline", root.transform());
    outline->transform()->SetLocalPosition({pics.center.x, pics.center.y, 0});
    dino._Outline = AddSprite(*outline, pics.outline, -1);
    outline->SetActive(false);

    // One touch area per colour area, in area order (its sibling index is its area index); the
    // colouring scene adds its handler there. Each painted part of the area is a polygon
    // collider on a child, nearer the camera the later the part is drawn, so a touch goes to
    // the part the child sees on top.
    GameObject* areas = GameObject::Create("ColorAreas", root.transform());
    for (std::size_t a = 0; a < pics.areas.size(); ++a) {
        GameObject* area = GameObject::Create("Area" + std::to_string(a) + "_Part" + std::to_string(a + 1), areas->transform());
        for (const PosePictures::Touch& t : pics.areas[a]) {
            if (t.points.size() < 3) continue;
            GameObject* part = GameObject::Create(t.slot, area->transform());
            part->transform()->SetLocalPosition({0, 0, -0.001f * float(t.drawIndex + 1)});
            part->AddComponent<PolygonCollider2D>()->points = t.points;
        }
    }
    areas->SetActive(false);
    dino._ColorAreas = areas->transform();
}

void DinoTemplates::Trim() {
    std::lock_guard lock(g_picturesMutex);
    std::erase_if(PicturesCache(), [](const auto& kv) { return kv.second.expired(); });
}

void DinoTemplates::RegisterAll() {
    for (const SO_Dinosaur* def : SO_Dinosaur::LoadAll()) {
        const PuppetPlacement s = def->Puppet;
        if (s.slug.empty()) {
            Log::Error("species '" + def->Name + "' names no puppet — add \"Puppet\": {\"Slug\": ...} to its file in content/species");
            continue;
        }
        if (def->DinoPrefab) Resources::RegisterTemplate({def->DinoPrefab.name, [s](GameObject& root) { BuildPrefab(s, root); }});
        if (def->UnlockImage) Resources::RegisterTemplate({def->UnlockImage.name, [s](GameObject& root) { BuildUnlockImage(s, root); }});
    }
}
