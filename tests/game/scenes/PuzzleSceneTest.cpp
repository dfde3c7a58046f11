// The puzzle scene as built for the game, run alone on the headless platform at the screen
// shapes the game meets: every piece and place can be reached, a finger drags each bone home,
// and the celebration follows.
#include "game/scenes/PuzzleScene.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/characters/VictoryCelebration.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/puzzle/PuzzlePiece.h"
#include "game/scenes/CharacterTemplates.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

struct Shape {
    int width, height;
};

class PuzzleSceneTest : public testing_support::SceneTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        platform.Close();
        ASSERT_TRUE(platform.Open({.width = GetParam().width, .height = GetParam().height}));
        RegisterCharacterTemplates();
        RegisterPuzzleScene();
        Load(3, 6.5);  // entry, the bones' fall and the silhouette's fade are over
    }
    std::string Size() const { return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height); }
    static GameObject* Named(const std::string& name) { return Automation::FindObject(name); }
    // Where an object's centre shows, in viewport units.
    static Vector2 Viewport(GameObject* g) {
        Rect r;
        EXPECT_TRUE(Automation::ObjectScreenRect(g, r));
        return {r.center().x / float(Screen::width()), r.center().y / float(Screen::height())};
    }
};

TEST_P(PuzzleSceneTest, EveryBoneCanBeDraggedHomeAndTheSkeletonEndsInTheCelebration) {
    PuzzleGame* game = PuzzleGame::Instance.get();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->DinoData, nullptr);
    const int bones = static_cast<int>(game->DinoData->BoneArt.size());
    ASSERT_EQ(static_cast<int>(game->slots.size()), bones);

    // Everything a child touches, and every place, lies inside the part of the view a piece
    // can be dragged to.
    for (int i = 0; i < bones; ++i)
        for (const std::string& name : {"Piece" + std::to_string(i), "Slot" + std::to_string(i)}) {
            GameObject* g = Named(name);
            ASSERT_NE(g, nullptr) << name;
            const Vector2 v = Viewport(g);
            EXPECT_GE(v.x, PuzzlePiece::kLeft) << name << " at " << Size();
            EXPECT_LE(v.x, PuzzlePiece::kRight) << name << " at " << Size();
            EXPECT_GE(v.y, PuzzlePiece::kBottom) << name << " at " << Size();
            EXPECT_LE(v.y, PuzzlePiece::kTop) << name << " at " << Size();
        }
    EXPECT_TRUE(Screenshot("puzzle_start_" + Size() + ".png"));

    for (int i = 0; i < bones; ++i) {
        const std::string n = std::to_string(i);
        auto* piece = Named("Piece" + n)->GetComponent<PuzzlePiece>();
        ASSERT_TRUE(Run("drag-object Piece" + n + " Slot" + n + " 0.5"));
        EXPECT_TRUE(piece->done) << "piece " << i << " at " << Size();
        world.Seconds(0.3);
        EXPECT_EQ(game->piecesDone, i + 1);
    }
    EXPECT_TRUE(Screenshot("puzzle_complete_" + Size() + ".png"));
    ASSERT_TRUE(game->Celebration);
    EXPECT_TRUE(game->Celebration->activeSelf());

    const auto plays = analytics->Named("minigame_play");
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_NE(plays[0].Find("minigame_name"), nullptr);
}

// Every species' silhouette and places, and the pieces of the layout it gets, fit the room at
// every screen shape: the long neck and the long tails reach furthest.
TEST_P(PuzzleSceneTest, EverySpeciesPiecesAndPlacesLieWhereAFingerReaches) {
    PuzzleGame* game = PuzzleGame::Instance.get();
    ASSERT_NE(game, nullptr);
    for (const SO_Dinosaur* species : SO_Dinosaur::LoadAll()) {
        game->DinoData = species;
        game->StartGame();
        world.Seconds(4);
        ASSERT_EQ(game->slots.size(), species->BoneArt.size()) << species->Name;
        for (std::size_t i = 0; i < species->BoneArt.size(); ++i)
            for (const std::string& name : {"Piece" + std::to_string(i), "Slot" + std::to_string(i)}) {
                GameObject* g = Named(name);
                ASSERT_NE(g, nullptr) << species->Name << " " << name;
                const Vector2 v = Viewport(g);
                EXPECT_TRUE(v.x >= PuzzlePiece::kLeft && v.x <= PuzzlePiece::kRight && v.y >= PuzzlePiece::kBottom &&
                            v.y <= PuzzlePiece::kTop)
                    << species->Name << " " << name << " at " << Size() << ": (" << v.x << ", " << v.y << ")";
            }
        EXPECT_TRUE(Screenshot("puzzle_" + species->Name + "_" + Size() + ".png"));
    }
}

// The window changes shape during a puzzle: the room follows, and pieces and places stay
// where a finger can reach them.
class PuzzleReshapeTest : public testing_support::SceneTest {};

TEST_F(PuzzleReshapeTest, PiecesAndPlacesStayReachableWhenTheWindowChangesShape) {
    RegisterCharacterTemplates();
    RegisterPuzzleScene();
    Load(3, 6.5);
    for (const Shape s : {Shape{1440, 1080}, Shape{2520, 1080}, Shape{1280, 720}}) {
        Screen::SetSize(s.width, s.height);
        world.Frames(2);
        for (int i = 0; i < 5; ++i)
            for (const std::string& name : {"Piece" + std::to_string(i), "Slot" + std::to_string(i)}) {
                GameObject* g = Automation::FindObject(name);
                ASSERT_NE(g, nullptr) << name;
                Rect r;
                ASSERT_TRUE(Automation::ObjectScreenRect(g, r));
                const float x = r.center().x / float(s.width);
                EXPECT_GE(x, PuzzlePiece::kLeft) << name << " at " << s.width << "x" << s.height;
                EXPECT_LE(x, PuzzlePiece::kRight) << name << " at " << s.width << "x" << s.height;
            }
    }
    EXPECT_TRUE(Run("drag-object Piece0 Slot0 0.5"));
    EXPECT_TRUE(Automation::FindObject("Piece0")->GetComponent<PuzzlePiece>()->done);
}

// Every species' silhouette and arrangements as shipped: piece i lies in arrangement after
// arrangement with bone i's picture, at the scale of slot i, and starts in a row vary.
class PuzzleContentTest : public testing_support::SceneTest {};

TEST_F(PuzzleContentTest, EverySpeciesArrangementsGivePieceIBoneIAndSlotI) {
    RegisterCharacterTemplates();
    RegisterPuzzleScene();
    Load(3, 0.1);
    PuzzleGame* game = PuzzleGame::Instance.get();
    ASSERT_NE(game, nullptr);
    for (const SO_Dinosaur* species : SO_Dinosaur::LoadAll()) {
        SCOPED_TRACE(species->Name);
        game->DinoData = species;
        std::set<std::string> seen;
        for (int round = 0; round < 12; ++round) {
            game->StartGame();
            world.Frame();
            ASSERT_EQ(game->slots.size(), species->BoneArt.size());
            ASSERT_EQ(game->Board->childCount(), 1);
            Transform* arrangement = game->Board->GetChild(0);
            seen.insert(arrangement->gameObject()->name());
            ASSERT_EQ(arrangement->childCount(), static_cast<int>(species->BoneArt.size()));
            for (int i = 0; i < arrangement->childCount(); ++i) {
                GameObject* pieceObj = arrangement->GetChild(i)->gameObject();
                EXPECT_EQ(pieceObj->name(), "Piece" + std::to_string(i));
                auto* piece = pieceObj->GetComponent<PuzzlePiece>();
                ASSERT_NE(piece, nullptr);
                Transform* slot = game->slots[std::size_t(i)].get();
                EXPECT_EQ(piece->slot.get(), slot);
                EXPECT_EQ(slot->gameObject()->name(), "Slot" + std::to_string(i));
                auto* slotArt = slot->gameObject()->GetComponent<SpriteRenderer>();
                EXPECT_EQ(piece->BoneRenderer->sprite()->name(), species->BoneArt[std::size_t(i)]);
                EXPECT_EQ(slotArt->sprite()->name(), species->BoneArt[std::size_t(i)]);
                EXPECT_FLOAT_EQ(piece->BoneRenderer->sprite()->size().x, slotArt->sprite()->size().x);
                EXPECT_FLOAT_EQ(piece->bone->lossyScale().x, slot->lossyScale().x) << "one scale";
            }
        }
        EXPECT_GE(seen.size(), 2u) << "twelve starts showed one arrangement only";
        world.Seconds(3.0);  // fallen and faded in
        EXPECT_TRUE(Screenshot("puzzle_" + species->Name + ".png"));
    }
}

// The puzzle's art belongs to the puzzle: after each load and unload (with a puzzle laid out
// and a bone put in place) the texture memory is back where it was before the first.
class PuzzleMemoryTest : public testing_support::SceneTest {};

TEST_F(PuzzleMemoryTest, LoadsAndUnloadsGiveTheTextureMemoryBack) {
    RegisterCharacterTemplates();
    RegisterPuzzleScene();
    constexpr int kEmpty = 9;
    BuildSettings::Register({kEmpty, "Empty", nullptr, [](Scene) { GameObject::Create("Nothing"); }});
    Load(kEmpty, 0.5);
    TextureCache::Trim();  // what earlier tests of this process left behind
    const std::size_t base = TextureCache::bytes();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Load(3, 6.5);
        ASSERT_NE(PuzzleGame::Instance.get(), nullptr);
        ASSERT_TRUE(Run("drag-object Piece0 Slot0 0.4"));
        EXPECT_GT(TextureCache::bytes(), base);
        Load(kEmpty, 0.5);
        EXPECT_EQ(PuzzleGame::Instance.get(), nullptr);
        EXPECT_EQ(TextureCache::bytes(), base);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PuzzleSceneTest,
                         ::testing::Values(Shape{1280, 720}, Shape{2400, 1080}, Shape{1440, 1080}),
                         [](const auto& shape) { return std::to_string(shape.param.width) + "x" + std::to_string(shape.param.height); });

}  // namespace
