// The puzzle: snapping at the distance rule, going back after a miss, placed pieces, the end of
// the puzzle after the last snap, the drag's clamp and the analytics of a puzzle.
#include "tests/game/puzzle/PuzzleFixture.h"

#include <cmath>

namespace puzzle_test {
namespace {

// The shorter way round between two angles in degrees. For 350 and 10 the difference is 340 and
// the result 20, so angles on both sides of zero count as close.
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST_F(PuzzleTest, ADropJustInsideTheSnapDistanceSnapsAndOneAtItReturnsAsItWas) {
    Build({.pieces = 2});
    world.Seconds(2.5);  // the pieces have landed
    struct Case {
        float distance;
        bool snaps;
    };
    for (const Case c : {Case{1.49f, true}, Case{1.5f, false}}) {
        SCOPED_TRACE(c.distance);
        // Each case takes its own piece, because once piece 0 has snapped it no longer reacts to a
        // drag.
        PuzzlePiece* p = Piece(c.snaps ? 0 : 1);
        Transform* bone = p->bone.get();
        Transform* board = bone->parent();
        // Taken before OnBeginDrag, which moves the bone under the slot. The position is in world
        // space, so it can be compared whatever the parent is.
        const Vector3 start = bone->position(), scale = bone->localScale();
        const float angle = bone->eulerAngles().z;

        PointerEventData e = At({0, 0});
        p->OnBeginDrag(e);
        // The parent and the sorting layer change at once, while the scale and the turn need the
        // time given below.
        EXPECT_EQ(bone->parent(), p->slot.get());
        EXPECT_EQ(p->BoneRenderer->sortingLayerName(), "Dragging");
        world.Seconds(0.25);
        EXPECT_NEAR(bone->localScale().x, PuzzlePiece::kHeldScale, 1e-3f);
        EXPECT_LT(AngleGap(bone->eulerAngles().z, p->slot->eulerAngles().z), 0.5f) << "turned to its place";

        // Diagonally away, so the planar distance is what counts.
        const float d = c.distance / std::sqrt(2.0f);
        // For 1.5 the offset is about 1.06 on each axis, so a check made per axis would wrongly
        // snap it. For 1.49 the two axes add up to about 2.1, so a check on their sum would
        // wrongly refuse it.
        bone->SetPosition(p->slot->position() + Vector3{d, -d, 0});
        p->OnEndDrag(e);
        // Decided at the release, before the movement has run. The bone's place is checked only
        // after it.
        EXPECT_EQ(p->done, c.snaps);
        world.Seconds(0.25);
        if (c.snaps) {
            EXPECT_NEAR(Vector3::Distance(bone->position(), p->slot->position()), 0, 1e-3f);
            EXPECT_NEAR(bone->localScale().x, 1, 1e-3f);
            EXPECT_EQ(bone->parent(), p->slot.get());
        } else {
            EXPECT_EQ(bone->parent(), board);
            EXPECT_NEAR(Vector3::Distance(bone->position(), start), 0, 1e-3f);
            EXPECT_NEAR(bone->localScale().x, scale.x, 1e-3f);
            EXPECT_NEAR(bone->localScale().y, scale.y, 1e-3f);
            EXPECT_LT(AngleGap(bone->eulerAngles().z, angle), 0.5f);
        }
        EXPECT_EQ(p->BoneRenderer->sortingLayerName(), "Pieces");
    }
    // The missed piece adds nothing to the count.
    EXPECT_EQ(game->piecesDone, 1);
}

TEST_F(PuzzleTest, APieceWithoutItsPlaceStaysWhereItWasLetGo) {
    Build({.pieces = 1});
    world.Seconds(2.5);
    PuzzlePiece* p = Piece(0);
    // Binds the piece again, now to an index the single-slot silhouette does not have, which
    // leaves slot empty.
    p->Init(7);  // there is no slot 7
    ASSERT_FALSE(p->slot);
    PointerEventData e = At({0, 0});
    p->OnBeginDrag(e);
    p->bone->SetPosition({1, 1, 0});
    p->OnEndDrag(e);
    world.Seconds(0.3);
    EXPECT_FALSE(p->done);
    EXPECT_NEAR(Vector3::Distance(p->bone->position(), {1, 1, 0}), 0, 1e-4f);
    // Without a slot there is neither a snap nor a return, so nothing puts the bone back on the
    // Pieces layer.
    EXPECT_EQ(p->BoneRenderer->sortingLayerName(), "Dragging");
    EXPECT_EQ(game->piecesDone, 0);
}

TEST_F(PuzzleTest, APlacedPieceIgnoresEveryDrag) {
    Build({.pieces = 2});
    world.Seconds(2.5);
    PuzzlePiece* p = Piece(0);
    DropNear(p, {0.2f, 0, 0});
    world.Seconds(0.3);
    ASSERT_TRUE(p->done);
    const Vector3 placed = p->bone->position();
    int snapped = 0;
    // Added after the piece was placed, so it counts only what the ignored drag might raise.
    p->PieceDone.Add([&] { ++snapped; });

    PointerEventData e = At(ScreenOf({-8, -4, 0}));
    p->OnBeginDrag(e);
    p->OnDrag(e);
    // Checked in the middle of the drag, because a piece that reacted would be on the Dragging
    // layer now and could be back on Pieces by the end.
    EXPECT_EQ(p->BoneRenderer->sortingLayerName(), "Pieces");
    p->OnEndDrag(e);
    world.Seconds(0.3);
    EXPECT_NEAR(Vector3::Distance(p->bone->position(), placed), 0, 1e-4f);
    EXPECT_EQ(p->bone->parent(), p->slot.get());
    EXPECT_EQ(snapped, 0);
    EXPECT_EQ(game->piecesDone, 1);
}

TEST_F(PuzzleTest, WithEightSlotsTheCelebrationWaitsForTheEighthSnapToFinish) {
    Build({.pieces = 8});
    world.Seconds(2.5);
    int hubDone = 0;
    hub->PieceDone.Add([&] { ++hubDone; });
    // All seven are dropped with no frame between them, each about 0.71 from its slot, so their
    // snaps run at the same time and each still has to be counted.
    for (int i = 0; i < 7; ++i) DropNear(Piece(i), {0.5f, 0.5f, 0});
    world.Seconds(0.3);
    ASSERT_EQ(game->piecesDone, 7);
    EXPECT_FALSE(CelebrationShown());

    DropNear(Piece(7), {1.0f, 0, 0});
    EXPECT_TRUE(Piece(7)->done);
    // The piece is done at the release, but the end of the puzzle waits for the snap movement,
    // which finishes between 0.15 and 0.25 seconds after the drop.
    world.Seconds(0.15);
    EXPECT_FALSE(CelebrationShown()) << "still snapping";
    EXPECT_EQ(gameDone, 0);
    world.Seconds(0.1);
    EXPECT_TRUE(CelebrationShown());
    EXPECT_EQ(gameDone, 1);
    // The hub hears of every single piece, the last one included, while GameDone is raised once.
    EXPECT_EQ(hubDone, 8);
}

TEST_F(PuzzleTest, ADraggedPieceStaysInsideTheMiddleOfTheView) {
    Build({.pieces = 1});
    world.Seconds(2.5);
    PuzzlePiece* p = Piece(0);
    struct Case {
        Vector2 screen;   // where the finger goes
        Vector2 expected; // viewport point the piece stops at
    };
    // The limits are 0.1 to 0.9 across and 0.15 to 0.9 up. In this view the lower left corner
    // stops at about (-7.1, -3.5) and the upper right at (7.1, 4). The two cases beyond the sides
    // keep their height of 0.5, so the axes are limited separately.
    const float w = float(Screen::width()), h = float(Screen::height());
    for (const Case c : {Case{{0, 0}, {0.1f, 0.15f}}, Case{{w, h}, {0.9f, 0.9f}}, Case{{-500, h * 0.5f}, {0.1f, 0.5f}},
                         Case{{w + 500, h * 0.5f}, {0.9f, 0.5f}}}) {
        PointerEventData e = At(c.screen);
        p->OnBeginDrag(e);
        p->OnDrag(e);
        // The bone follows the finger over a short time, so it is measured after it has caught up.
        world.Seconds(0.15);
        const Vector3 want = camera->ViewportToWorldPoint({c.expected.x, c.expected.y, 0});
        EXPECT_NEAR(p->bone->position().x, want.x, 1e-3f) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(p->bone->position().y, want.y, 1e-3f) << c.screen.x << "," << c.screen.y;
        // All four stopping points are misses: the nearest, about (-7.1, 0), is some 2.3 from slot
        // 0's place at (-5, 1).
        p->OnEndDrag(e);  // a miss: back to the board
        world.Seconds(0.3);
    }
    EXPECT_FALSE(p->done);
}

TEST_F(PuzzleTest, EachStartBindsPieceIToSlotIAndLogsThePuzzle) {
    Build({.pieces = 4, .shuffles = 3});
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Started again with the earlier puzzle unfinished, so old objects and counts have to be
        // replaced and not added to.
        game->StartGame();
        world.Frame();  // the old silhouette and arrangement go at the end of the frame
        ASSERT_EQ(game->DinoShapePlaceHolder->childCount(), 1);
        ASSERT_EQ(game->Board->childCount(), 1);
        ASSERT_EQ(game->slots.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            PuzzlePiece* p = Piece(i);
            EXPECT_EQ(p->slot.get(), game->slots[std::size_t(i)].get());
            // The same sprite object on both sides shows that the piece matches the picture of its
            // slot, not just its index.
            EXPECT_EQ(p->slot->gameObject()->GetComponent<SpriteRenderer>()->sprite(), p->BoneRenderer->sprite());
            EXPECT_FALSE(p->done);
        }
    }
    EXPECT_EQ(game->piecesDone, 0);
    const auto plays = analytics->Named("minigame_play");
    // One start from Build and six from the loop.
    ASSERT_EQ(plays.size(), 7u);
    EXPECT_EQ(std::get<std::string>(plays[0].Find("minigame_name")->value), "puzzle");
    EXPECT_EQ(std::get<std::string>(plays[0].Find("dinosaurs_name")->value), "Rory");
}

TEST_F(PuzzleTest, TheClosedCelebrationLogsTheTimeSpentAndPlaysTheExit) {
    Build({.pieces = 1, .animations = true});
    // With a delay of 0.5 and four papers the puzzle starts about 3.3 seconds in, so it has been
    // running for roughly 0.1 seconds here.
    world.Seconds(3.4);  // the entry has started the puzzle
    ASSERT_EQ(game->slots.size(), 1u);
    world.Seconds(1.6);
    DropNear(Piece(0), {0, 0, 0});
    world.Seconds(0.3);
    ASSERT_TRUE(CelebrationShown());
    world.Seconds(2);
    hub->CelebrationClosed.Raise();
    // No frame runs after Raise, so the event must be logged by the handler itself.
    const auto leaves = analytics->Named("minigame_leave");
    ASSERT_EQ(leaves.size(), 1u);
    // Counted from the start of the puzzle and not of the entry: 0.1 + 1.6 + 0.3 + 2 seconds.
    EXPECT_NEAR(std::get<double>(leaves[0].Find("time_until_leave")->value), 4.0, 0.1);
    EXPECT_EQ(std::get<std::string>(leaves[0].Find("minigame_name")->value), "puzzle");
    world.Seconds(1.1);  // the papers (0.6 s with four) and the board's 0.4 s
    EXPECT_LT(game->Board->localPosition().y, -9) << "the board has gone down";
}

}  // namespace
}  // namespace puzzle_test
