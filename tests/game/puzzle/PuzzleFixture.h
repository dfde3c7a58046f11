// A small puzzle room for the puzzle tests: hub, camera, the controller with its silhouette
// holder and board, a celebration, and a species whose silhouette and arrangements are test
// templates with N slots and pieces (piece i drawn with bone sprite i).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/analytics/FirebaseManager.h"
#include "game/puzzle/PuzzleAnimations.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/puzzle/PuzzlePiece.h"
#include "game/shell/EventsManager.h"
#include "services/analytics/AnalyticsServices.h"
#include "tests/support/game/RecordingAnalytics.h"
#include "tests/support/TestWorld.h"

namespace puzzle_test {

using namespace engine;

// Used with designated initialisers, so a test names only what it changes. The papers count has an
// effect only when animations is true, as Build creates the papers together with the animations.
struct RoomOptions {
    int pieces = 5;
    int shuffles = 2;
    bool animations = false;   // the entry starts the puzzle; otherwise the test calls StartGame
    int papers = 4;
};

// A test calls Build once and then works through the pointers it fills in. Without animations the
// puzzle has been started when Build returns. With them the test has to run the world until the
// entry starts it, and slots and pieces are not there before that.
class PuzzleTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // Installed while the fixture is constructed, so the recorder is in place before Build creates
    // the FirebaseManager.
    std::shared_ptr<testing_support::RecordingAnalytics> analytics = testing_support::RecordingAnalytics::Install();
    EventsManager* hub = nullptr;
    Camera* camera = nullptr;
    PuzzleGame* game = nullptr;
    // Stays null unless Build was asked for animations.
    PuzzleAnimations* anim = nullptr;
    GameObject* celebration = nullptr;
    std::vector<Transform*> papers;
    // The game is given its address, so it has to outlive Build and cannot be a local there.
    SO_Dinosaur species;
    // Slot i and piece i share the sprite at index i, so comparing sprite pointers shows whether a
    // piece was bound to its own slot.
    std::vector<std::shared_ptr<Sprite>> boneSprites;
    int gameDone = 0;

    // The layer names are set before Build, which puts the bones on Pieces. The screen size fixes
    // the 16:9 view the drag test computes with.
    void SetUp() override {
        Tweens::Init();
        Screen::SetSize(1920, 1080);
        SortingLayers::SetLayers({"Default", "Pieces", "Dragging"});
    }
    // These are process-wide states that would otherwise carry over into the next test. The
    // templates matter most: TestShape is registered by each Build with that test's own number of
    // slots.
    void TearDown() override {
        Tweens::Reset();
        Screen::Reset();
        SortingLayers::Reset();
        Resources::ClearTemplates();
        services::AnalyticsServices::Reset();
    }

    // Neighbours are about 0.93 apart, less than the 1.5 snap distance, so a piece may be dropped
    // within reach of several slots and still has to go to its own. Slot 0 is at (-5, 1) and slot
    // 7 at (1.3, -0.75).
    static Vector3 SlotPlace(int i) { return {-5.0f + 0.9f * float(i), 1.0f - 0.25f * float(i), 0}; }

    void Build(const RoomOptions& o = {}) {
        species.Name = "Rory";
        species.PuzzleShape = {"TestShape"};
        for (int i = 0; i < o.pieces; ++i) boneSprites.push_back(std::make_shared<Sprite>());
        // The templates run again for later starts, after Build has returned, so their lambdas
        // capture this copy and the count by value and not the locals or the options.
        const auto sprites = boneSprites;
        const int n = o.pieces;
        Resources::RegisterTemplate({"TestShape", [sprites, n](GameObject& g) {
            g.AddComponent<SpriteRenderer>();
            for (int i = 0; i < n; ++i) {
                // Slots are created in index order, which makes child i of the silhouette slot i.
                // The arrangements below keep the same order for their pieces.
                GameObject* slot = GameObject::Create("Slot" + std::to_string(i), g.transform());
                slot->transform()->SetLocalPosition(SlotPlace(i));
                slot->AddComponent<SpriteRenderer>()->SetSprite(sprites[std::size_t(i)]);
            }
        }});
        for (int k = 0; k < o.shuffles; ++k) {
            const std::string name = "TestShuffle" + std::to_string(k);
            species.puzzleShuffles.push_back({name});
            Resources::RegisterTemplate({name, [sprites, n, k](GameObject& g) {
                for (int i = 0; i < n; ++i) {
                    GameObject* p = GameObject::Create("Piece" + std::to_string(i), g.transform());
                    // Arrangements differ by a shift of 0.3 in x: piece 1 of arrangement 2 is at
                    // (0.6, 2.2).
                    p->transform()->SetLocalPosition({float(k) * 0.3f, 3.0f - 0.8f * float(i), 0});
                    auto* piece = p->AddComponent<PuzzlePiece>();
                    GameObject* bone = GameObject::Create("Bone", p->transform());
                    // Tilt and scale differ from the slot's, piece 1 for example being turned 30
                    // degrees at scale 0.8, so the tests can see the bone turn to its place and
                    // come back after a miss.
                    bone->transform()->SetLocalEulerAngles({0, 0, 20.0f + 10.0f * float(i)});
                    bone->transform()->SetLocalScale({0.8f, 0.8f, 1});
                    auto* r = bone->AddComponent<SpriteRenderer>();
                    r->SetSprite(sprites[std::size_t(i)]);
                    r->SetSortingLayerName("Pieces");
                    // The bone is a child of its own because dragging moves it under the slot. The
                    // piece object stays in the arrangement, so Piece(i) still finds it
                    // afterwards.
                    piece->bone = bone->transform();
                    piece->_AudioSource = p->AddComponent<AudioSource>();
                    piece->pieceDoneClip = AudioClip::Silent("done", 0.2f);
                }
            }});
        }

        GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
        // References set after AddComponent, such as DinoData and Celebration, are all in place by
        // the time EndConstruction is called.
        World::Get().BeginConstruction();
        hub = GameObject::Create("Hub")->AddComponent<EventsManager>();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        // Half the view's height, so the view is 10 units high and about 17.8 wide.
        camera->SetOrthographicSize(5);

        GameObject* shape = GameObject::Create("DinoShape");
        shape->transform()->SetPosition({0, 0, 0});
        GameObject* board = GameObject::Create("Board");
        board->transform()->SetPosition({5, 0, 0});
        celebration = GameObject::Create("Celebration");
        celebration->SetActive(false);

        GameObject* root = GameObject::Create("PuzzleGame");
        game = root->AddComponent<PuzzleGame>();
        game->DinoShapePlaceHolder = shape->transform();
        game->Board = board->transform();
        game->DinoData = &species;
        game->Celebration = celebration;
        game->GameDone.Add([this] { ++gameDone; });
        if (o.animations) {
            anim = root->AddComponent<PuzzleAnimations>();
            anim->delay = 0.5f;
            for (const char* name : {"Ground", "Wall", "Peana", "PeanaShadow"}) GameObject::Create(name);
            anim->Ground = GameObject::Find("Ground")->transform();
            anim->Wall = GameObject::Find("Wall")->transform();
            anim->Peana = GameObject::Find("Peana")->transform();
            anim->PeanaShadow = GameObject::Find("PeanaShadow")->transform();
            anim->DinoShape = shape->transform();
            anim->Board = board->transform();
            for (int i = 0; i < o.papers; ++i) {
                GameObject* p = GameObject::Create("Paper" + std::to_string(i));
                // A scale other than 1, so a test can tell a paper that returns to its own scale
                // from one that simply grows to 1.
                p->transform()->SetLocalScale({1.2f, 1.2f, 1});
                papers.push_back(p->transform());
                anim->Papers.emplace_back(p->transform());
            }
        }
        World::Get().EndConstruction();
        // One frame passes before the puzzle is started by hand.
        world.Frame();
        if (!o.animations) game->StartGame();
    }

    PuzzlePiece* Piece(int i) const {
        // The last child is the newest arrangement, as the previous one stays on the board until
        // the end of the frame in which StartGame replaced it. The puzzle must have started,
        // otherwise the board has no child to return.
        Transform* arrangement = game->Board->GetChild(game->Board->childCount() - 1);
        return arrangement->GetChild(i)->gameObject()->GetComponent<PuzzlePiece>();
    }
    Vector2 ScreenOf(Vector3 w) const { return Vector2(camera->WorldToScreenPoint(w)); }
    static PointerEventData At(Vector2 screen) {
        PointerEventData e;
        e.position = screen;
        return e;
    }
    // Picks piece i up, puts its bone `offset` from its slot and lets go.
    void DropNear(PuzzlePiece* p, Vector3 offset) {
        // No OnDrag is sent, so the bone lands exactly at the offset, untouched by the view's
        // clamp. The piece needs a slot. The snap or return takes time after this call, so run the
        // world before checking where the bone ended.
        PointerEventData e = At({0, 0});
        p->OnBeginDrag(e);
        p->bone->SetPosition(p->slot->position() + offset);
        p->OnEndDrag(e);
    }
    bool CelebrationShown() const { return game->Celebration && game->Celebration->activeSelf(); }
};

}  // namespace puzzle_test
