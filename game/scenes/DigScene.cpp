#include "game/scenes/DigScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scratch/ScratchCard.h"
#include "engine/tween/Tween.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/dig/Bone.h"
#include "game/dig/BonesBackpack.h"
#include "game/dig/DigAnimations.h"
#include "game/dig/DigGame.h"
#include "game/dig/TapResponse.h"
#include "game/characters/Tiny.h"
#include "game/dig/TutorialHand.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::DigGame);

// --- Layout (world units; the camera shows 10 units of height) ---
constexpr float kArtPixelsPerUnit = 108;     // scenery is drawn at 1920x1080 for 10 units of height
// The scenery is drawn 20 units wide; shown 1.2 times as large (proportions kept) it covers the
// widest screen (21:9 shows 23.3 units), and the tallest (4:3 shows 13.3 units of height) sees
// sky above the grass and sand under the base.
constexpr float kSceneryScale = 1.2f;
// Scratchable earth keeps one texel per screen pixel: on a smaller screen a 1080p mask would be
// twice the memory and shrunk every frame. On a larger one it stays at 1080p and is enlarged.
float CoverTexelsPerUnit() {
    const float screen = Sprite::screenPixelsPerUnit();
    return screen > 0 ? std::min(kArtPixelsPerUnit, screen) : kArtPixelsPerUnit;
}
// The sky's rows that carry detail (its lowest hill ends at 215 of 1080), with a margin for
// antialiasing; left and right together are its whole width, so nothing across is stretched.
constexpr SpriteBorder kSkyDetail{.left = 1080, .bottom = 0, .right = 1080, .top = 222};
constexpr float kFieldWidth = 20 * kSceneryScale;
constexpr float kFieldHeight = 6.5f * kSceneryScale;
constexpr float kFieldCentreY = -0.1f;      // from under the base up to the grass
constexpr Vector3 kBasePosition{0, -3.61f, 0};
constexpr float kBaseTop = -2.39f;           // where the earth shows above the base
constexpr Vector3 kBackpackPosition{6.7f, -3.1f, 0};
constexpr Vector3 kGuidePosition{-6.8f, -3.75f, 0};
constexpr Vector3 kPickaxePosition{-4.3f, -2.75f, 0};
// Props keep their distance from the edge of the view: at 16:9 where they were drawn, on a wider
// screen out with the edges.
constexpr float kHalfReference = SceneKit::kReferenceWidth / 2;
constexpr float kPickaxeAngle = -18;         // at rest, bitten into the ground
constexpr float kBoneSize = 1.35f;            // the species' largest bone, across
constexpr Vector2 kPatchSize{1.3f, 1.0f};     // smallest patch

// Orders on the "Default" layer, back to front; uncovered bones go to "DigDone" above it all.
enum Order : int {
    kSky = -100, kBed = -90, kBuriedBone = -80, kEarthMiddle = -70, kEarthTop = -60, kPatch = -50,
    kGrass = -40, kBase = 0, kPickaxe = 10, kDust = 11, kBackpack = 20, kParticles = 50, kHand = 60,
};

// Brushes: the top soil gives way a little wider than the layer under it, so each scratch
// shows a rim of darker earth around the bare bed.
constexpr float kTopBrush = 0.42f;
constexpr float kMiddleBrush = 0.3f;

constexpr const char* kTopCoverArt = "art/dig/earth_top.svg";
constexpr const char* kMiddleCoverArt = "art/dig/earth_mid.svg";
constexpr const char* kPatchArt = "art/dig/patch.svg";

// --- Assets: made on the load's worker thread, held by the scene while it is loaded ---
struct Assets {
    std::shared_ptr<Sprite> sky, bed, grass, base, backpack, pickaxe, dust, hand, clod;
    // The earth layers' covers, sampled and cut into tiles on the worker so the dig's first
    // frame only draws them.
    std::shared_ptr<ScratchCard::PreparedCover> topCover, middleCover;
    // A patch cover per bone of the dug species (of each species when the scene is loaded by
    // itself), sampled from one raster of the art, so no patch samples its art in the dig's
    // first frame; the build keeps the dug species' and drops the rest.
    using PatchCovers = std::vector<std::shared_ptr<ScratchCard::PreparedCover>>;
    std::map<const SO_Dinosaur*, PatchCovers> patchCovers;
    std::vector<std::shared_ptr<Sprite>> bones;       // the dug species' bones, so the dig finds them rasterised
    std::vector<std::shared_ptr<Sprite>> characters;  // the guide and the celebration
    AudioClipPtr baseRise, pikeSpin, pikeLand, boneFound, boneInBag;
    std::vector<AudioClipPtr> digSounds;
};
SceneKit::PreparedAssets<Assets> g_prepared;

std::map<const SO_Dinosaur*, Assets::PatchCovers> PreparePatchCovers();

Assets MakeAssets() {
    Assets a;
    // The patch is sized for the species at build, so it makes its own cover then.
    a.topCover = ScratchCard::PrepareCover({kFieldWidth, kFieldHeight}, CoverTexelsPerUnit(), kTopCoverArt);
    a.middleCover = ScratchCard::PrepareCover({kFieldWidth, kFieldHeight}, CoverTexelsPerUnit(), kMiddleCoverArt);
    // Scenery is drawn larger than the screen's default raster (enlarged, or the sky stretched to
    // cover the view): each is made once, at the size it is drawn.
    const float scenery = Sprite::RasterScaleFor(kArtPixelsPerUnit) * kSceneryScale;
    float skyWidth = 0, skyHeight = 0, skyScale = 0;
    if (TextureCache::SvgSize("art/dig/sky.svg", skyWidth, skyHeight) && skyWidth > 0 && skyHeight > 0)
        skyScale = Sprite::RasterScaleFor(kArtPixelsPerUnit) * kArtPixelsPerUnit *
                   std::max(SceneKit::kReferenceWidth / skyWidth, SceneKit::kReferenceHeight / skyHeight);
    // The sky's clouds and hills fill its top fifth; below them it is one flat green (under the
    // earth on every screen shape), kept as a few rows stretched instead of a screenful of texels.
    a.sky = Sprite::FromSvgFileSliced("art/dig/sky.svg", kSkyDetail, kArtPixelsPerUnit, {0.5f, 0.5f}, skyScale);
    a.bed = Art("art/dig/earth_bed.svg", {.pixelsPerUnit = kArtPixelsPerUnit, .rasterScale = scenery});
    a.grass = Art("art/dig/grass_edge.svg", {.pixelsPerUnit = kArtPixelsPerUnit, .rasterScale = scenery});
    a.base = Art("art/dig/base.svg", {.pixelsPerUnit = kArtPixelsPerUnit, .rasterScale = scenery});
    a.backpack = Art("art/dig/backpack.svg", {.pixelsPerUnit = 130});
    a.pickaxe = Art("art/dig/pickaxe.svg", {.pixelsPerUnit = 150});
    a.dust = Art("art/dig/dust.svg", {.pixelsPerUnit = 170});
    a.hand = Art("art/dig/hand.svg", {.pixelsPerUnit = 160, .pivot = {0.36f, 0.92f}});  // the pivot is the fingertip
    a.clod = Art("art/dig/clod.svg", {.pixelsPerUnit = 160});
    for (const SO_Dinosaur* species : SpeciesChoice::ToPrepare())
        for (const std::string& art : species->BoneArt) a.bones.push_back(Sprite::FromSvgFile(art, DigGame::kBonePixelsPerUnit));
    a.patchCovers = PreparePatchCovers();
    a.characters = PrepareCharacterAssets();
    a.baseRise = Synth::Load("dig_base_rise");
    a.pikeSpin = Synth::Load("dig_pike_spin");
    a.pikeLand = Synth::Load("dig_pike_land");
    a.boneFound = Synth::Load("dig_bone_found");
    a.boneInBag = Synth::Load("backpack");
    for (const char* n : {"dig_scrape", "dig_scrape_2", "dig_scrape_3"}) a.digSounds.push_back(Synth::Load(n));
    return a;
}

void PrepareAssets() { g_prepared.Prepare(MakeAssets); }

ScratchCard* EarthLayer(const char* name, Transform* parent, const char* cover, float brush, int order,
                        std::shared_ptr<ScratchCard::PreparedCover> prepared) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition({0, kFieldCentreY, 0});
    auto* card = g->AddComponent<ScratchCard>();
    card->size = {kFieldWidth, kFieldHeight};
    card->texelsPerUnit = CoverTexelsPerUnit();
    card->brushRadius = brush;
    card->coverArt = cover;
    card->UsePreparedCover(std::move(prepared));
    card->SetSortingOrder(order);
    return card;
}

// Bones are drawn so the species' largest one is about kBoneSize across, whatever its art's
// resolution, and each patch covers that with a little to spare.
struct BoneLook {
    float artScale = 1;   // of the bone's art under its root
    Vector2 patch = kPatchSize;
};

BoneLook BoneLookFor(const SO_Dinosaur* species) {
    Vector2 largest{0, 0};
    if (species) {
        for (const auto& sprite : species->Bones)
            if (sprite) largest = {std::max(largest.x, sprite->size().x), std::max(largest.y, sprite->size().y)};
        if (species->Bones.empty())
            for (const std::string& art : species->BoneArt) {
                float w = 0, h = 0;
                if (TextureCache::SvgSize(art, w, h))
                    largest = {std::max(largest.x, w / DigGame::kBonePixelsPerUnit), std::max(largest.y, h / DigGame::kBonePixelsPerUnit)};
            }
    }
    BoneLook look;
    const float side = std::max(largest.x, largest.y);
    if (side <= 0) return look;
    look.artScale = kBoneSize / side;
    look.patch = {std::max(kPatchSize.x, largest.x * look.artScale * 1.15f), std::max(kPatchSize.y, largest.y * look.artScale * 1.15f)};
    return look;
}

std::map<const SO_Dinosaur*, Assets::PatchCovers> PreparePatchCovers() {
    std::map<const SO_Dinosaur*, Assets::PatchCovers> made;
    for (const SO_Dinosaur* species : SpeciesChoice::ToPrepare()) {
        const Vector2 patch = BoneLookFor(species).patch;
        const std::size_t bones = species->Bones.empty() ? species->BoneArt.size() : species->Bones.size();
        made[species] = ScratchCard::PrepareCovers(patch, CoverTexelsPerUnit(), kPatchArt, static_cast<int>(bones));
    }
    return made;
}

// One buried bone: its art under the earth, and its own patch of earth above the field, a mound
// with sparkles and a dashed ring that breathes so a child sees where to dig.
void BuildBone(GameObject& g, BoneLook look, const std::shared_ptr<Assets::PatchCovers>& covers) {
    auto* bone = g.AddComponent<Bone>();
    GameObject* art = GameObject::Create("Art", g.transform());
    art->transform()->SetLocalScale({look.artScale, look.artScale, 1});
    auto* renderer = art->AddComponent<SpriteRenderer>();
    renderer->SetSortingOrder(kBuriedBone);
    bone->_boneRenderer = renderer;
    GameObject* patch = GameObject::Create("Patch", g.transform());
    auto* card = patch->AddComponent<ScratchCard>();
    card->size = look.patch;
    card->texelsPerUnit = CoverTexelsPerUnit();
    card->brushRadius = kTopBrush;
    card->coverArt = kPatchArt;
    if (covers && !covers->empty()) {
        card->UsePreparedCover(std::move(covers->back()));
        covers->pop_back();
    }
    card->SetSortingOrder(kPatch);
    bone->_dirtProgress = card;
    Breathe(patch->transform(), 1.06f, 0.7f);
}

void BuildParticles(GameObject* holder, const Assets& a) {
    auto* clods = holder->AddComponent<ParticleSystem>();
    clods->SetSprite(a.clod);
    clods->SetSortingOrder(kParticles);
    clods->settings = {.looping = true, .rate = 28, .maxParticles = 80, .lifetime = 0.55f, .speed = 3.2f,
                       .directionDegrees = 90, .spreadDegrees = 140, .gravity = {0, -11}, .size = 0.24f,
                       .endSize = 0.12f, .spinDegrees = 300, .color = {1, 1, 1, 1}, .endColor = {1, 1, 1, 0}};
    GameObject* puffs = GameObject::Create("Dust", holder->transform());
    auto* dust = puffs->AddComponent<ParticleSystem>();
    dust->SetSprite(a.dust);
    dust->SetSortingOrder(kParticles - 1);
    dust->settings = {.looping = true, .rate = 12, .maxParticles = 30, .lifetime = 0.5f, .speed = 0.8f,
                      .spreadDegrees = 360, .radius = 0.25f, .gravity = {0, 0.6f}, .size = 0.35f, .endSize = 0.6f,
                      .color = Palette::WithAlpha(Palette::Sand, 0.7f), .endColor = Palette::WithAlpha(Palette::Sand, 0)};
}

const SO_Dinosaur* SceneSpecies() {
    auto all = SO_Dinosaur::LoadAll();
    return all.empty() ? nullptr : all.front();
}

void BuildDigScene(Scene) {
    std::shared_ptr<Assets> prepared = g_prepared.Take(MakeAssets);
    const SO_Dinosaur* const sceneSpecies = SceneSpecies();
    // The species is known now (the controller's, or the scene's own).
    const SO_Dinosaur* species = MainGame::Instance && MainGame::Instance->_dinoData ? MainGame::Instance->_dinoData : sceneSpecies;
    auto patchCovers = std::make_shared<Assets::PatchCovers>(std::move(prepared->patchCovers[species]));
    prepared->patchCovers.clear();
    const Assets& a = HoldForScene(std::move(prepared));
    StandAloneServices();

    CoverViewSprite("Sky", nullptr, a.sky, kSky);
    GameObject* field = GameObject::Create("Field");
    SpriteObject("Bed", field->transform(), a.bed, {0, kFieldCentreY, 0}, kBed)
        ->transform()->SetLocalScale({kSceneryScale, kSceneryScale, 1});
    ScratchCard* middle = EarthLayer("EarthMiddle", field->transform(), kMiddleCoverArt, kMiddleBrush, kEarthMiddle, a.middleCover);
    ScratchCard* top = EarthLayer("EarthTop", field->transform(), kTopCoverArt, kTopBrush, kEarthTop, a.topCover);
    SpriteObject("Grass", field->transform(), a.grass, {0, kFieldCentreY + kFieldHeight / 2 + 0.05f * kSceneryScale, 0}, kGrass)
        ->transform()->SetLocalScale({kSceneryScale, kSceneryScale, 1});

    // The dig site's props.
    GameObject* base = SpriteObject("Base", nullptr, a.base, kBasePosition, kBase);
    base->transform()->SetLocalScale({kSceneryScale, kSceneryScale, 1});
    {
        // Sand on down under the base, for the screens that show more below.
        const float baseHalf = a.base ? a.base->size().y / 2 : 1.4f;
        GameObject* skirt = SpriteObject("Sand", base->transform(), FlatSprite(Palette::SandShade), {0, -baseHalf - 1.49f, 0}, kBase - 1);
        skirt->transform()->SetLocalScale({20.5f, 3, 1});
    }
    auto* baseAudio = base->AddComponent<AudioSource>();
    baseAudio->clip = a.baseRise;

    GameObject* packObj = GameObject::Create("Backpack");
    packObj->transform()->SetPosition(kBackpackPosition);
    HoldToEdge(*packObj, true, kHalfReference - kBackpackPosition.x);
    auto* pack = packObj->AddComponent<BonesBackpack>();
    GameObject* packArt = SpriteObject("Art", packObj->transform(), a.backpack, {0, 0, 0}, kBackpack);
    {
        // Tapped, it wobbles and rustles; the dig goes on as it was.
        packArt->AddComponent<BoxCollider2D>()->size = a.backpack ? a.backpack->size() : Vector2{1.5f, 1.5f};
        auto* tap = packArt->AddComponent<TapResponse>();
        tap->motion = TapResponse::Motion::Wobble;
        auto* rustle = packArt->AddComponent<AudioSource>();
        rustle->clip = a.boneInBag;
        rustle->SetVolume(0.4f);
        tap->sound = rustle;
    }
    GameObject* target = GameObject::Create("BonesTarget", packObj->transform());
    target->transform()->SetLocalPosition({0, 0.35f, 0});
    pack->bonesTarget = target->transform();

    GameObject* axe = SpriteObject("PikeAxe", nullptr, a.pickaxe, kPickaxePosition, kPickaxe);
    axe->transform()->SetEulerAngles({0, 0, kPickaxeAngle});
    HoldToEdge(*axe, false, kPickaxePosition.x + kHalfReference);
    GameObject* landing = SpriteObject("LandingDust", axe->transform(), a.dust, {-0.35f, -0.62f, 0}, kDust);
    landing->transform()->SetLocalEulerAngles({0, 0, -kPickaxeAngle});
    landing->SetActive(false);
    auto* axeAudio = axe->AddComponent<AudioSource>();
    axeAudio->clip = a.pikeSpin;

    // The guide stands on the base at the left, clear of the field's bones.
    GameObject* guide = nullptr;
    if (const Template* t = Resources::LoadTemplate("Tiny")) {
        guide = GameObject::Instantiate(*t);
        guide->transform()->SetPosition(kGuidePosition);
        HoldToEdge(*guide, false, kGuidePosition.x + kHalfReference);
        // Tapped, the guide gives a happy hop and a cheer. The touch area sits in front of the
        // field so the tap is the guide's.
        GameObject* touch = GameObject::Create("Touch", guide->transform());
        touch->transform()->SetLocalPosition({0, 1.1f, -1});
        touch->AddComponent<BoxCollider2D>()->size = {1.8f, 2.2f};
        auto* tap = touch->AddComponent<TapResponse>();
        tap->motion = TapResponse::Motion::None;
        Ref<Tiny> tiny(guide->GetComponent<Tiny>());
        tap->onTap = [tiny] {
            if (tiny) tiny->Happy();
        };
    }

    // The celebration waits, inactive, for the last bone.
    GameObject* celebration = nullptr;
    const Template* celebrationTemplate = Resources::LoadTemplate("VictoryCelebration");
    if (celebrationTemplate) {
        celebration = GameObject::Instantiate(*celebrationTemplate);
        celebration->SetActive(false);
    }

    // The hint hand: its image scales, its object swings.
    GameObject* handObj = GameObject::Create("TutorialHand");
    auto* hand = handObj->AddComponent<TutorialHand>();
    GameObject* image = SpriteObject("Image", handObj->transform(), a.hand, {0, 0, 0}, kHand);
    hand->_spriteRenderer = image->GetComponent<SpriteRenderer>();

    // The controller, with its choreography next to it and the area that takes the drags.
    GameObject* root = GameObject::Create("DigGame");
    auto* dig = root->AddComponent<DigGame>();
    auto* anim = root->AddComponent<DigAnimations>();
    GameObject* area = GameObject::Create("DigArea", root->transform());
    area->transform()->SetLocalPosition({0, kFieldCentreY, 0});
    area->AddComponent<BoxCollider2D>()->size = {kFieldWidth, kFieldHeight};
    GameObject* particles = GameObject::Create("DigParticles", root->transform());
    BuildParticles(particles, a);

    dig->digParticles = particles;
    dig->backPack = pack;
    dig->_dinoData = sceneSpecies;
    // The patches fit the species' bones.
    const BoneLook look = BoneLookFor(species);
    dig->Bone = Template{"Bone", [look, patchCovers](GameObject& g) { BuildBone(g, look, patchCovers); }};
    // Patches never touch, and every patch lies whole on the earth between the base and the grass.
    dig->boneSpacing = std::max(DigGame::kBoneSpacing, std::hypot(look.patch.x, look.patch.y) + 0.1f);
    const float reach = std::hypot(look.patch.x, look.patch.y) / 2;
    const float grass = kFieldCentreY + kFieldHeight / 2 - 0.2f;
    dig->boneArea = {-kFieldWidth / 2 + reach, kBaseTop + reach, kFieldWidth - 2 * reach, grass - kBaseTop - 2 * reach};
    dig->_ProgressAudio = root->AddComponent<AudioSource>();
    dig->_MainAudioSource = root->AddComponent<AudioSource>();
    dig->boneDoneClip = a.boneFound;
    dig->boneInBagClip = a.boneInBag;
    dig->digSounds = a.digSounds;
    dig->scratchCardsDirt = {top, middle};  // the top soil drives the digging sound
    dig->Celebration = celebration;
    if (celebrationTemplate) dig->celebrationTemplate = *celebrationTemplate;
    dig->tinyTransform = guide ? guide->transform() : nullptr;

    anim->Base = base->transform();
    anim->_BaseAudioSource = baseAudio;
    anim->BackPack = packObj->transform();
    anim->PikeAxe = axe->transform();
    anim->_PikeAxeAudioSource = axeAudio;
    anim->pikeEndClip = a.pikeLand;
    anim->SetGuide(guide);
}

}  // namespace

void RegisterDigScene() {
    if (!SortingLayers::Exists("DigDone")) {
        auto layers = SortingLayers::layers();
        layers.push_back("DigDone");  // uncovered bones, above the earth and the props
        SortingLayers::SetLayers(layers);
    }
    BuildSettings::Register({kBuildIndex, "DigGame", PrepareAssets, BuildDigScene});
}
