#include "game/scenes/PuzzleScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Collider2D.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/catalogue/SpeciesChoice.h"
#include "game/puzzle/PuzzleAnimations.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/puzzle/PuzzlePiece.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/MainGame.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kBuildIndex = static_cast<int>(MainGame::Levels::PuzzleGame);
constexpr float kArtPixelsPerUnit = 108;  // scenery drawn at 1920x1080 for 10 units of height
// Slots and pieces share one scale: the bones read at a child's finger size (about two units,
// a fifth of the screen's height) and the whole skeleton still fits a 4:3 screen.
constexpr float kBonePixelsPerUnit = 300;
constexpr float kMinTouch = 1.6f;         // world units: the smallest side a piece answers to

// Orders on the "Default" layer, back to front; a held piece goes to "Dragging" above it all.
enum Order : int {
    kWall = -100, kPaper = -90, kGround = -80, kShadow = -75, kPeana = -70, kSilhouette = -60, kSlot = -55,
    kBoard = -40, kPiece = -30,
};

constexpr Color kWallPaint = Palette::Hex(0xFFEBCD);    // the wall's paint above its stripes
constexpr Color kFloorBoards = Palette::Hex(0xC48A55);  // the floor's boards
constexpr Color kSlotTint = Palette::WithAlpha(Palette::Hex(0xFFFFFF), 0.6f);  // a pale ghost of the bone, outline and all

struct Assets {
    std::shared_ptr<Sprite> wall, ground, peana, shadow, board;
    std::vector<std::shared_ptr<Sprite>> papers, shapes, bones, characters;
    AudioClipPtr bonesFall, scenery, paper, baseFall, pick, drop, done;
};
SceneKit::PreparedAssets<Assets> g_prepared;

constexpr SceneKit::ArtSettings kScenery{.pixelsPerUnit = kArtPixelsPerUnit};
// The wall's rows that differ from the stripes above them: its skirting's stroke starts at 687 of
// 1080, and a margin keeps antialiasing out of the stretch. The top rows are kept too: a raster a
// fraction of a texel taller than the picture leaves its first row part clear. Left and right
// together are its whole width, so nothing across is stretched.
constexpr SpriteBorder kWallDetail{.left = 1296, .bottom = 396, .right = 1296, .top = 8};

std::shared_ptr<Sprite> BoneSprite(const std::string& art) { return Art(art, {.pixelsPerUnit = kBonePixelsPerUnit}); }

Assets MakeAssets() {
    Assets a;
    // Above its skirting the wall's stripes run straight down: those rows are kept as a few
    // texels stretched, and only the skirting and its panels as the texels they need.
    a.wall = Sprite::FromSvgFileSliced("art/puzzle/wall.svg", kWallDetail, kArtPixelsPerUnit);
    a.ground = Art("art/puzzle/ground.svg", kScenery);
    a.peana = Art("art/puzzle/peana.svg", kScenery);
    a.shadow = Art("art/puzzle/peana_shadow.svg", kScenery);
    a.board = Art("art/puzzle/board.svg", kScenery);
    for (int i = 1; i <= 4; ++i) a.papers.push_back(Art("art/puzzle/paper_" + std::to_string(i) + ".svg", kScenery));
    // The played species' pictures, so its templates find them rasterised (every species' when
    // the scene is loaded by itself).
    for (const SO_Dinosaur* species : SpeciesChoice::ToPrepare()) {
        if (!species->Puzzle.silhouette.empty()) a.shapes.push_back(Art(species->Puzzle.silhouette, kScenery));
        for (const std::string& art : species->BoneArt) a.bones.push_back(BoneSprite(art));
    }
    a.characters = PrepareCharacterAssets();
    a.bonesFall = Synth::Load("bone_pop");
    a.scenery = Synth::Load("dig_base_rise");
    a.paper = Synth::Load("whoosh");
    a.baseFall = Synth::Load("dig_pike_land");
    a.pick = Synth::Load("pop");
    a.drop = Synth::Load("boing");
    a.done = Synth::Load("chime");
    return a;
}

void PrepareAssets() { g_prepared.Prepare(MakeAssets); }

// --- The species' templates ---

// The silhouette: its own picture, and one slot per bone drawn as a pale, outlined ghost of
// that bone where it belongs.
void BuildSilhouette(GameObject& root, const SO_Dinosaur* species) {
    auto* r = root.AddComponent<SpriteRenderer>();
    r->SetSortingOrder(kSilhouette);
    if (!species->Puzzle.silhouette.empty()) r->SetSprite(Art(species->Puzzle.silhouette, kScenery));
    const auto& slots = species->Puzzle.slots;
    for (std::size_t i = 0; i < slots.size() && i < species->BoneArt.size(); ++i) {
        GameObject* slot = SpriteObject(("Slot" + std::to_string(i)).c_str(), root.transform(), BoneSprite(species->BoneArt[i]),
                                        {slots[i].at.x, slots[i].at.y, 0}, kSlot);
        slot->transform()->SetLocalEulerAngles({0, 0, slots[i].angle});
        slot->GetComponent<SpriteRenderer>()->SetColor(kSlotTint);
    }
}

// One arrangement: piece i carries bone i, lying where the layout puts it.
void BuildArrangement(GameObject& root, const SO_Dinosaur* species, std::size_t which) {
    const auto& places = species->Puzzle.shuffles[which];
    for (std::size_t i = 0; i < places.size() && i < species->BoneArt.size(); ++i) {
        GameObject* pieceObj = GameObject::Create("Piece" + std::to_string(i), root.transform());
        pieceObj->transform()->SetLocalPosition({places[i].at.x, places[i].at.y, 0});
        auto* piece = pieceObj->AddComponent<PuzzlePiece>();
        GameObject* bone = SpriteObject("Bone", pieceObj->transform(), BoneSprite(species->BoneArt[i]), {0, 0, 0}, kPiece);
        bone->transform()->SetLocalEulerAngles({0, 0, places[i].angle});
        const Vector2 size = bone->GetComponent<SpriteRenderer>()->sprite()->size();
        bone->AddComponent<BoxCollider2D>()->size = {std::max(size.x, kMinTouch), std::max(size.y, kMinTouch)};
        piece->bone = bone->transform();
        piece->BoneRenderer = bone->GetComponent<SpriteRenderer>();
        piece->_AudioSource = pieceObj->AddComponent<AudioSource>();
        piece->pickPieceClip = Synth::Load("pop");
        piece->dropPieceClip = Synth::Load("boing");
        piece->pieceDoneClip = Synth::Load("chime");
    }
}

void RegisterSpeciesTemplates() {
    for (const SO_Dinosaur* species : SO_Dinosaur::LoadAll()) {
        if (species->PuzzleShape)
            Resources::RegisterTemplate({species->PuzzleShape.name, [species](GameObject& g) { BuildSilhouette(g, species); }});
        for (std::size_t k = 0; k < species->puzzleShuffles.size() && k < species->Puzzle.shuffles.size(); ++k)
            if (species->puzzleShuffles[k])
                Resources::RegisterTemplate(
                    {species->puzzleShuffles[k].name, [species, k](GameObject& g) { BuildArrangement(g, species, k); }});
    }
}

// --- The room ---

// Shares of the view's half width (and offsets) across: the silhouette keeps to the left, the
// board to the right, both inside the part of the view a dragged piece may reach.
constexpr float kShapeShare = -0.3f, kShapeOffset = -0.3f;
constexpr float kBoardShare = 0.8f, kBoardOffset = -1.2f;
constexpr float kGuideOffset = 1.6f;  // from the left edge

const SO_Dinosaur* SceneSpecies() {
    auto all = SO_Dinosaur::LoadAll();
    return all.empty() ? nullptr : all.front();
}

void BuildPuzzleScene(Scene) {
    const Assets& a = HoldForScene(g_prepared.Take(MakeAssets));
    StandAloneServices();
    GameObject* root = GameObject::Create("PuzzleGame");
    auto* fit = root->AddComponent<SpreadAcrossView>();

    GameObject* wall = SpriteObject("Wall", nullptr, a.wall, {0, 0.6f, 0}, kWall);
    GameObject* ground = SpriteObject("Ground", nullptr, a.ground, {0, -3.6f, 0}, kGround);
    // The room is drawn for 16:9; a 4:3 view sees more wall above and more floor below.
    EdgeBand(*wall, true, kWallPaint, 2);
    EdgeBand(*ground, false, kFloorBoards, 2);

    // Papers pinned along the top of the wall, left of the board and clear of the home button.
    struct PaperPlace { float x, y, angle; };
    const PaperPlace paperPlaces[] = {{-0.62f, 3.8f, -6}, {-0.38f, 4.0f, 4}, {-0.14f, 3.65f, -3}, {0.1f, 3.9f, 7}};
    std::vector<Ref<Transform>> papers;
    for (std::size_t i = 0; i < a.papers.size() && i < std::size(paperPlaces); ++i) {
        const PaperPlace& p = paperPlaces[i];
        GameObject* paper = SpriteObject(("Paper" + std::to_string(i)).c_str(), wall->transform(), a.papers[i],
                                         {0, p.y - 0.6f, 0}, kPaper);
        paper->transform()->SetLocalEulerAngles({0, 0, p.angle});
        fit->Add(paper->transform(), p.x, 0);
        papers.emplace_back(paper->transform());
    }

    GameObject* shadow = SpriteObject("PeanaShadow", nullptr, a.shadow, {0, -3.45f, 0}, kShadow);
    GameObject* peana = SpriteObject("Peana", nullptr, a.peana, {0, -2.75f, 0}, kPeana);
    GameObject* shape = GameObject::Create("DinoShape");
    shape->transform()->SetPosition({0, 0.2f, 0});
    GameObject* board = SpriteObject("Board", nullptr, a.board, {0, 0.3f, 0}, kBoard);
    for (GameObject* g : {shadow, peana, shape}) fit->Add(g->transform(), kShapeShare, kShapeOffset);
    fit->Add(board->transform(), kBoardShare, kBoardOffset);

    GameObject* guide = nullptr;
    if (const Template* t = Resources::LoadTemplate("Tiny")) {
        guide = GameObject::Instantiate(*t);
        guide->transform()->SetPosition({0, -3.75f, 0});
        fit->Add(guide->transform(), -1, kGuideOffset);
    }
    GameObject* celebration = nullptr;
    const Template* celebrationTemplate = Resources::LoadTemplate("VictoryCelebration");
    if (celebrationTemplate) {
        celebration = GameObject::Instantiate(*celebrationTemplate);
        celebration->SetActive(false);
    }

    auto* game = root->AddComponent<PuzzleGame>();
    auto* anim = root->AddComponent<PuzzleAnimations>();
    game->DinoShapePlaceHolder = shape->transform();
    game->Board = board->transform();
    game->DinoData = SceneSpecies();
    game->_Audiosource = root->AddComponent<AudioSource>();
    game->bonesFallClip = a.bonesFall;
    game->Celebration = celebration;
    if (celebrationTemplate) game->celebrationTemplate = *celebrationTemplate;

    anim->Ground = ground->transform();
    anim->Wall = wall->transform();
    anim->Peana = peana->transform();
    anim->DinoShape = shape->transform();
    anim->PeanaShadow = shadow->transform();
    anim->Papers = papers;
    anim->Board = board->transform();
    anim->_BaseAudioSource = root->AddComponent<AudioSource>();
    anim->_BaseAudioSource->clip = a.scenery;
    anim->paperClip = a.paper;
    anim->_baseFallClip = a.baseFall;
    anim->SetGuide(guide);
}

}  // namespace

void RegisterPuzzleScene() {
    if (!SortingLayers::Exists("Dragging")) {
        auto layers = SortingLayers::layers();
        layers.push_back("Dragging");  // the piece in a child's hand, above everything in the room
        SortingLayers::SetLayers(layers);
    }
    RegisterSpeciesTemplates();
    BuildSettings::Register({kBuildIndex, "PuzzleGame", PrepareAssets, BuildPuzzleScene});
}
