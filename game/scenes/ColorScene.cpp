#include "game/scenes/ColorScene.h"

#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Tiny.h"
#include "game/color/ColorButton.h"
#include "game/color/ColorDoneButton.h"
#include "game/color/ColorGame.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::ColorGame);

// --- Layout (world units; the camera shows 10 units of height) ---
constexpr float kScenery = 108;                  // the 1920x1080 reference for 10 units of height
constexpr float kButtonPixelsPerUnit = 213;      // 256-px swatches about 1.2 units across
constexpr float kButtonSpacing = 1.4f;           // nine of them fit a 4:3 view
constexpr float kPaletteY = 3.85f;               // along the top, away from the resting hands
constexpr Vector3 kGuidePosition{-6.0f, -3.9f, 0};
constexpr Vector3 kDonePosition{5.6f, -1.4f, 0};
const Vector3 kCloudPieces[] = {{-3.4f, 0.0f, 0}, {0.3f, 0.8f, 0}, {3.7f, 0.1f, 0}};

// Orders on the "Default" layer, back to front. The puppet draws at -3 to 0; the burst covers
// the palette but stays behind the dinosaur.
enum Order : int {
    kSky = -100, kCloud = -80, kStand = -60, kSelector = -42, kSwatch = -41, kRim = -40, kBurst = -30,
    kDone = -20, kDrops = 30,
};

// The backdrop's document rows: the whole sky, and the band of hills and meadow at its bottom.
constexpr float kBackdropHeight = 1080, kHillsHeight = 460;

// The burst's disc, opaque out to 252 of its quarter's 256 art pixels (a world unit at 256 a unit).
constexpr float kBurstRadius = 252.0f / 256.0f;

struct Assets {
    std::shared_ptr<Sprite> sky, hills, cloud, stand, burst, swatch, rim, selector, done, drop;
    std::vector<std::shared_ptr<Sprite>> characters;  // the guide and the celebration
    AudioClipPtr pop, swing, paint;
};
SceneKit::PreparedAssets<Assets> g_prepared;

Assets MakeAssets() {
    Assets a;
    // The sky is one vertical gradient: every row, a few columns stretched across. The hills
    // and meadow under it are a band of their own.
    a.sky = Sprite::FromSvgFileSliced("art/color/backdrop_sky.svg", {.left = 0, .bottom = 0, .right = 0, .top = kBackdropHeight},
                                      kScenery);
    a.hills = Art("art/color/backdrop_hills.svg", {kScenery});
    a.cloud = Art("art/color/cloud.svg", {100});
    // The stand's pivot is the middle of its top, where the dinosaur's feet rest.
    a.stand = Art("art/color/stand.svg", {kScenery, {0.5f, 1 - 70 / 200.f}});
    // A quarter of the burst, its pivot the burst's middle; drawn four times (see below).
    a.burst = Art("art/color/burst_quarter.svg", {256, {0, 0}});   // its opaque disc: kBurstRadius
    a.swatch = Art("art/color/swatch.svg", {kButtonPixelsPerUnit});
    a.rim = Art("art/color/swatch_rim.svg", {kButtonPixelsPerUnit});
    a.selector = Art("art/color/selector.svg", {kButtonPixelsPerUnit});
    a.done = Art("art/color/done.svg", {160});
    a.drop = Art("art/color/drop.svg", {320});
    a.characters = PrepareCharacterAssets();
    a.pop = Synth::Load("pop");
    a.swing = Synth::Load("whoosh");
    a.paint = Synth::Load("paint_splash");
    return a;
}

// The pictures of the puppet to be coloured. Posing it lifeless and drawing its outline and
// silhouette is the dearest part of the scene (tens of milliseconds): made here on the worker,
// held by the scene, the puppet's instantiation in the first frame only finds them.
struct PuppetAssets {
    std::shared_ptr<const void> pictures;  // empty when no species was expected
};
SceneKit::PreparedAssets<PuppetAssets> g_preparedPuppet;

PuppetAssets MakePuppetAssets() {
    // The species being played (published on the main thread before the trip's scenes are
    // prepared), so the scene's first frame does not pose it; none when the scene is loaded by
    // itself, and it then makes them when it starts.
    const SO_Dinosaur* species = SpeciesChoice::Chosen();
    if (!species || species->Puppet.slug.empty()) return {};
    return {DinoTemplates::Prepare(species->Puppet.slug, DinoTemplates::Parts::ForColoring)};
}

void PrepareAssets() {
    g_prepared.Prepare(MakeAssets);
    g_preparedPuppet.Prepare(MakePuppetAssets);
}

const SO_Dinosaur* SceneSpecies() {
    auto all = SO_Dinosaur::LoadAll();
    return all.empty() ? nullptr : all.front();
}

// One palette button: its colour in a paint blob under an untinted rim, touchable by a circle.
GameObject* PaletteButton(int i, Transform* parent, const Assets& a, Color color, float x) {
    GameObject* g = GameObject::Create("Color" + std::to_string(i), parent);
    g->transform()->SetLocalPosition({x, 0, 0});
    g->AddComponent<CircleCollider2D>()->radius = 0.62f;
    g->AddComponent<ColorButton>();
    // The button's own scale belongs to the palette's moves; the blob breathes inside it.
    Transform* blob = GameObject::Create("Blob", g->transform())->transform();
    SpriteObject("Swatch", blob, a.swatch, {0, 0, 0}, kSwatch)->GetComponent<SpriteRenderer>()->SetColor(color);
    SpriteObject("Rim", blob, a.rim, {0, 0, 0}, kRim);
    Breathe(blob, 1.04f, 0.8f + 0.07f * static_cast<float>(i));
    return g;
}

ParticleSystem* PaintDrops(Transform* parent, const Assets& a) {
    GameObject* g = GameObject::Create("PaintSplash", parent);
    auto* p = g->AddComponent<ParticleSystem>();
    p->SetSprite(a.drop);
    p->SetSortingOrder(kDrops);
    p->settings = {.looping = false, .rate = 0, .maxParticles = 60, .lifetime = 0.5f, .speed = 4.5f,
                   .spreadDegrees = 360, .radius = 0.2f, .gravity = {0, -9}, .size = 0.36f, .endSize = 0.12f};
    return p;
}

void BuildColorScene(Scene) {
    const Assets& a = HoldForScene(g_prepared.Take(MakeAssets));
    // Without a prepare step nothing is made here: the puppet makes its pictures as it is built.
    HoldForScene(g_preparedPuppet.Take([] { return PuppetAssets{}; }));
    StandAloneServices();

    GameObject* root = GameObject::Create("ColorGame");
    auto* game = root->AddComponent<ColorGame>();
    game->DinoData = SceneSpecies();
    const SO_Dinosaur* species = MainGame::Instance && MainGame::Instance->_dinoData ? MainGame::Instance->_dinoData : game->DinoData;
    const Vector3 feet = species ? species->Puppet.colorPosition : Vector3{-1.2f, -3.4f, 0};

    GameObject* sky = CoverViewSprite("Sky", nullptr, a.sky, kSky);  // sky, hills and meadow, whatever the screen's shape
    // The band's bottom edge on the sky's: both grow with the view together.
    SpriteObject("Hills", sky->transform(), a.hills, {0, -(kBackdropHeight - kHillsHeight) / 2 / kScenery, 0}, kSky + 1);

    GameObject* cloud = GameObject::Create("BigCloud");
    cloud->transform()->SetPosition({feet.x, feet.y + 4.2f, 0});  // peeking over the dinosaur's back
    int n = 0;
    for (const Vector3& at : kCloudPieces) SpriteObject(("Cloud" + std::to_string(n++)).c_str(), cloud->transform(), a.cloud, at, kCloud);

    GameObject* stand = SpriteObject("Stand", nullptr, a.stand, {feet.x, feet.y, 0}, kStand);

    GameObject* placeholder = GameObject::Create("DinoPlaceholder");

    // The palette along the top; the selector ring sits behind the chosen colour.
    GameObject* palette = GameObject::Create("Palette");
    palette->transform()->SetPosition({0, kPaletteY, 0});
    const auto& colours = ColorScenePalette();
    const float first = -0.5f * kButtonSpacing * static_cast<float>(colours.size() - 1);
    for (std::size_t i = 0; i < colours.size(); ++i)
        PaletteButton(static_cast<int>(i), palette->transform(), a, colours[i], first + kButtonSpacing * static_cast<float>(i));
    GameObject* selector = GameObject::Create("Selector");
    selector->transform()->SetPosition({first, kPaletteY, 0});
    Pulse(SpriteObject("Ring", selector->transform(), a.selector, {0, 0, 0}, kSelector)->transform(), 1.06f, 0.7f);

    // The finish button bounces in after three areas; its art breathes so it asks to be touched.
    GameObject* done = GameObject::Create("ColorDoneButton");
    done->transform()->SetPosition(kDonePosition);
    done->AddComponent<CircleCollider2D>()->radius = 0.8f;
    done->AddComponent<ColorDoneButton>();
    Breathe(SpriteObject("Art", done->transform(), a.done, {0, 0, 0}, kDone)->transform(), 1.08f, 0.6f);
    done->SetActive(false);

    // The burst grows to cover the whole view: as four turned copies of one quarter it holds a
    // quarter of the texels (at 1280x720 the whole was 2160x2160, 18 MB).
    GameObject* burst = GameObject::Create("DinoDoneBackground");
    burst->transform()->SetPosition({feet.x, feet.y, 0});
    for (int q = 0; q < 4; ++q)
        SpriteObject(("Quarter" + std::to_string(q + 1)).c_str(), burst->transform(), a.burst, {0, 0, 0}, kBurst)
            ->transform()->SetLocalEulerAngles({0, 0, 90.0f * float(q)});
    Tweens::RotateLocal(burst->transform(), {0, 0, 360}, 20, {.ease = Ease::Linear, .loops = -1, .relative = true});

    GameObject* guide = nullptr;
    if (const Template* t = Resources::LoadTemplate("Tiny")) {
        guide = GameObject::Instantiate(*t);
        guide->transform()->SetPosition(kGuidePosition);
    }
    GameObject* celebration = nullptr;
    const Template* celebrationTemplate = Resources::LoadTemplate("VictoryCelebration");
    if (celebrationTemplate) {
        celebration = GameObject::Instantiate(*celebrationTemplate);
        celebration->SetActive(false);
        game->celebrationTemplate = *celebrationTemplate;
    }

    game->_dinoPlaceholder = placeholder->transform();
    game->colorsParent = palette->transform();
    game->Selector = selector->transform();
    game->colors = colours;
    game->_base = stand->transform();
    game->bigCloud = cloud->transform();
    game->doneButton = done->transform();
    game->dinoDoneBackground = burst->transform();
    game->burstRadius = kBurstRadius;
    game->underBurst = {sky->transform(), cloud->transform(), stand->transform(), palette->transform(), selector->transform()};
    game->Celebration = celebration;
    game->_AudioSource = root->AddComponent<AudioSource>();
    game->_swordSwing = a.swing;
    game->_buttonPop = a.pop;
    game->_PaintClip = a.paint;
    game->_Tiny = guide ? guide->GetComponent<Tiny>() : nullptr;
    game->paintSplash = PaintDrops(root->transform(), a);
}

}  // namespace

const std::vector<Color>& ColorScenePalette() {
    static const std::vector<Color> palette = {
        Palette::Hex(0xFFFFFF),  // white: paints, never counts
        Palette::Hex(0xA51E2D),  // red
        Palette::Hex(0xE1691E),  // orange
        Palette::Hex(0xFFE10F),  // yellow
        Palette::Hex(0x3CB487),  // green
        Palette::Hex(0x0F2DE1),  // blue
        Palette::Hex(0x967896),  // lilac
        Palette::Hex(0xFF96F0),  // pink
        Palette::Hex(0x693C5A),  // plum
    };
    return palette;
}

void RegisterColorScene() {
    if (!SortingLayers::Exists("DinoCloud")) {
        auto layers = SortingLayers::layers();
        layers.push_back("DinoCloud");  // the guide over the burst at the end of a colouring
        SortingLayers::SetLayers(layers);
    }
    BuildSettings::Register({kBuildIndex, "ColorGame", PrepareAssets, BuildColorScene});
}
