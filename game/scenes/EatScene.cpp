#include "game/scenes/EatScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Collider2D.h"
#include "engine/core/Screen.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/Tiny.h"
#include "game/eat/EatGame.h"
#include "game/eat/EatIntroAnimation.h"
#include "game/eat/FoodOption.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::EatGame);

// --- Layout (world units; the camera shows 10 units of height) ---
constexpr float kSceneryPixelsPerUnit = 108;
constexpr float kFoodPixelsPerUnit = 120;       // 140-px food art a little over a unit across
constexpr float kBowlPixelsPerUnit = 75;        // the bowl's own art (the puppet's)
constexpr Vector3 kSkyPosition{0, 0.4f, 0};
constexpr Vector3 kGroundPosition{0, -2.8f, 0};
constexpr Vector3 kFencePosition{0, -0.45f, 0};
constexpr Vector3 kBasePosition{0, -4.55f, 0};
constexpr Vector3 kGuidePosition{-7.4f, -3.95f, 0};
constexpr float kGuideEdgeGap = 0.9f;         // from the guide's feet to the view's left edge
// The foods wait in two rows of three on the grass right of the bowl, well above the bottom
// corner where a child's hand rests, and inside a 4:3 view.
constexpr float kFirstFoodX = 2.9f;           // right of the bowl, out of its reach
constexpr float kFoodSpacing = 1.2f;
constexpr float kUpperRowY = -1.5f;
constexpr float kLowerRowY = -2.8f;
constexpr float kFoodHalfWidth = 0.6f;
constexpr float kFoodTouch = 1.2f;
constexpr float kDislikeSeconds = 1.5f;         // the head-shake plays out before the food goes back

// Orders on the "Default" layer, back to front; the puppet draws around 0.
constexpr Color kBoardWood = Palette::Hex(0xD9995B);  // the board's planks

enum Order : int { kSky = -100, kGround = -90, kFence = -85, kBase = 5, kFood = 20 };

// One food of the board: its kind and its two pictures.
struct FoodArt {
    DinoDiet kind;
    const char* art;   // art/eat/<art>.svg and art/eat/<art>_outline.svg
};
// Every kind twice, in the order they pop in, so each diet always has something to eat.
constexpr FoodArt kFoods[] = {
    {DinoDiet::Meat, "meat_drumstick"}, {DinoDiet::Fish, "fish_blue"},   {DinoDiet::Plants, "plants_leaves"},
    {DinoDiet::Meat, "meat_steak"},     {DinoDiet::Fish, "fish_orange"}, {DinoDiet::Plants, "plants_fern"},
};

const char* KindName(DinoDiet d) {
    switch (d) {
        case DinoDiet::Meat: return "Meat";
        case DinoDiet::Fish: return "Fish";
        case DinoDiet::Plants: return "Plants";
    }
    return "Food";
}

struct Assets {
    std::shared_ptr<Sprite> sky, ground, fence, base, bowlFront;
    std::vector<std::shared_ptr<Sprite>> normal, outlined;  // by food, as kFoods
    std::vector<std::shared_ptr<Sprite>> characters;        // the guide and the unlock card
    AudioClipPtr whoosh, pop, bowlFall, foodInBowl, pick, drop;
};
SceneKit::PreparedAssets<Assets> g_prepared;

Assets MakeAssets() {
    const ArtSettings scenery{.pixelsPerUnit = kSceneryPixelsPerUnit};
    Assets a;
    // Below its last hill (590 of 1080) the sky is one flat green: those rows are a few texels
    // stretched. Left and right together are its whole width, so nothing across is stretched.
    a.sky = Sprite::FromSvgFileSliced("art/eat/sky.svg", {.left = 1080, .bottom = 0, .right = 1080, .top = 596},
                                      kSceneryPixelsPerUnit);
    a.ground = Art("art/eat/ground.svg", scenery);
    a.fence = Art("art/eat/fence.svg", scenery);
    a.base = Art("art/eat/base.svg", scenery);
    a.bowlFront = Art("art/eat/bowl_front.svg", {.pixelsPerUnit = kBowlPixelsPerUnit});
    for (const FoodArt& f : kFoods) {
        const std::string stem = std::string("art/eat/") + f.art;
        a.normal.push_back(Art(stem + ".svg", {.pixelsPerUnit = kFoodPixelsPerUnit}));
        a.outlined.push_back(Art(stem + "_outline.svg", {.pixelsPerUnit = kFoodPixelsPerUnit}));
    }
    a.characters = PrepareCharacterAssets();
    a.whoosh = Synth::Load("whoosh");
    a.pop = Synth::Load("pop");
    a.bowlFall = Synth::Load("boing");
    a.foodInBowl = Synth::Load("bone_pop");
    a.pick = Synth::Load("click");
    a.drop = Synth::Load("pop");
    return a;
}

// The unlock card waits hidden in the scene from its first frame; its art is made here, on the
// worker, rather than as the card is built in that frame.
struct CardAssets {
    std::vector<std::shared_ptr<Texture>> art;
};
SceneKit::PreparedAssets<CardAssets> g_preparedCard;

// The meadow's strips are drawn 20 units wide: kept in proportion, they are made as wide as
// the widest view.
float StripScale(float groundWidth) { return std::max(1.0f, (kWidestView + 0.2f) / groundWidth); }
float StripScale(const Sprite& ground) { return StripScale(ground.size().x); }

// Drawn that much larger than their art is first made, the strips would be made again, larger,
// as each first shows in the intro. Made at the size they are drawn here, before the scene's own
// art, which then starts from these rasters.
struct StripAssets {
    std::vector<std::shared_ptr<Sprite>> strips;
};
SceneKit::PreparedAssets<StripAssets> g_preparedStrips;

StripAssets MakeStripAssets() {
    StripAssets out;
    float groundWidth = 0, groundHeight = 0;
    const float scale = TextureCache::SvgSize("art/eat/ground.svg", groundWidth, groundHeight) && groundWidth > 0
                            ? StripScale(groundWidth / kSceneryPixelsPerUnit)
                            : 1;
    const ArtSettings scenery{.pixelsPerUnit = kSceneryPixelsPerUnit, .rasterScale = Sprite::RasterScaleFor(kSceneryPixelsPerUnit) * scale};
    for (const char* file : {"art/eat/ground.svg", "art/eat/fence.svg", "art/eat/base.svg"}) out.strips.push_back(Art(file, scenery));
    return out;
}

void PrepareAssets() {
    g_preparedStrips.Prepare(MakeStripAssets);
    g_prepared.Prepare(MakeAssets);
    g_preparedCard.Prepare([] { return CardAssets{PrepareUnlockCardAssets()}; });
}

Vector3 FoodPlace(int index) {
    const int perRow = (static_cast<int>(std::size(kFoods)) + 1) / 2;
    const int column = index % perRow;
    return {kFirstFoodX + kFoodSpacing * static_cast<float>(column), index < perRow ? kUpperRowY : kLowerRowY, 0};
}

FoodOption* Food(int index, const Assets& a, Transform* board) {
    const FoodArt& f = kFoods[index];
    const std::string name = "Food" + std::to_string(index) + "_" + KindName(f.kind);
    const Vector3 at = FoodPlace(index);
    GameObject* g = SpriteObject(name.c_str(), board, a.outlined[index], at, kFood);
    g->AddComponent<BoxCollider2D>()->size = {kFoodTouch, kFoodTouch};
    auto* food = g->AddComponent<FoodOption>();
    food->_FoodType = f.kind;
    food->_SpriteRenderer = g->GetComponent<SpriteRenderer>();
    food->_NormalSprite = a.normal[index];
    food->_OutlineSprite = a.outlined[index];
    food->_AudioSource = g->AddComponent<AudioSource>();
    food->_pickClip = a.pick;
    food->_dropClip = a.drop;
    return food;
}

const SO_Dinosaur* SceneSpecies() {
    auto all = SO_Dinosaur::LoadAll();
    return all.empty() ? nullptr : all.front();
}

void BuildEatScene(Scene) {
    const Assets& a = HoldForScene(g_prepared.Take(MakeAssets));
    // Without a prepare step the card makes its own art as it is built.
    HoldForScene(g_preparedCard.Take([] { return CardAssets{}; }));
    HoldForScene(g_preparedStrips.Take([] { return StripAssets{}; }));
    StandAloneServices();

    GameObject* sky = CoverViewSprite("Sky", nullptr, a.sky, kSky);
    sky->transform()->SetPosition(kSkyPosition);
    GameObject* ground = SpriteObject("Ground", nullptr, a.ground, kGroundPosition, kGround);
    GameObject* fence = SpriteObject("Fence", nullptr, a.fence, kFencePosition, kFence);
    GameObject* base = SpriteObject("Base", nullptr, a.base, kBasePosition, kBase);
    // The board goes on below its edge for the taller 4:3 view.
    for (GameObject* strip : {ground, fence, base}) {
        const float s = StripScale(*a.ground);
        strip->transform()->SetLocalScale({s, s, 1});
    }
    EdgeBand(*base, false, kBoardWood, 2);
    GameObject* placeholder = GameObject::Create("DinoPlaceholder");

    GameObject* board = GameObject::Create("Foods");
    std::vector<FoodOption*> foods;
    for (int i = 0; i < static_cast<int>(std::size(kFoods)); ++i) foods.push_back(Food(i, a, board->transform()));

    GameObject* guide = nullptr;
    if (const Template* t = Resources::LoadTemplate("Tiny")) {
        guide = GameObject::Instantiate(*t);
        // Pulled in on narrow screens so the guide stands whole at the left edge.
        guide->transform()->SetPosition({std::max(kGuidePosition.x, VisibleWorld().x + kGuideEdgeGap), kGuidePosition.y, 0});
    }
    GameObject* card = nullptr;
    if (const Template* t = Resources::LoadTemplate("CanvasUnlock")) {
        card = GameObject::Instantiate(*t);
        card->SetActive(false);
    }

    GameObject* root = GameObject::Create("EatGame");
    auto* eat = root->AddComponent<EatGame>();
    eat->_DinoPlaceholder = placeholder->transform();
    eat->_DinoData = SceneSpecies();
    eat->dislikeTime = kDislikeSeconds;
    eat->CanvasUnlock = card ? card->GetComponent<CanvasUnlock>() : nullptr;
    eat->_AudioSource = root->AddComponent<AudioSource>();
    eat->_BowlFallClip = a.bowlFall;
    eat->_foodInBowlClip = a.foodInBowl;
    eat->_BowlFront = a.bowlFront;

    GameObject* introObj = GameObject::Create("EatIntro", root->transform());
    auto* intro = introObj->AddComponent<EatIntroAnimation>();
    intro->Ground = ground->transform();
    intro->Sky = sky->transform();
    intro->Fence = fence->transform();
    intro->_Tiny = guide ? guide->GetComponent<Tiny>() : nullptr;
    intro->Base = base->transform();
    for (FoodOption* f : foods) intro->FoodOptions.push_back(f->transform());
    intro->_swordClip = a.whoosh;
    intro->_PopClip = a.pop;
    intro->_AudioSource = introObj->AddComponent<AudioSource>();
}

}  // namespace

void RegisterEatScene() {
    auto layers = SortingLayers::layers();
    bool added = false;
    // The food in the bowl draws above the dinosaur; a carried food above everything.
    for (const char* layer : {"FoodBowl", "Dragging"})
        if (!SortingLayers::Exists(layer)) {
            layers.push_back(layer);
            added = true;
        }
    if (added) SortingLayers::SetLayers(layers);
    BuildSettings::Register({kBuildIndex, "EatGame", PrepareAssets, BuildEatScene});
}
