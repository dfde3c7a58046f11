// The puzzle room's entry and exit: the papers' growing gaps, the pedestal, the start of the
// puzzle, and the room coming back when the scene runs alone.
#include "tests/game/puzzle/PuzzleFixture.h"

namespace puzzle_test {
namespace {

TEST_F(PuzzleTest, WithFourPapersThePapersThePedestalAndThePuzzleStartOnTime) {
    Build({.pieces = 3, .animations = true, .papers = 4});
    const float d = anim->delay;
    EXPECT_FLOAT_EQ(PuzzleAnimations::PedestalStart(d, 4), d + 1.4f);
    EXPECT_FLOAT_EQ(PuzzleAnimations::PedestalStart(d, 0), d + 0.8f);
    const float peanaHome = anim->Peana->localPosition().y - 10;  // moved up by the offset at once
    const double frame = 1.0 / 60;

    // Walk the timeline frame by frame and note when each thing begins to move.
    std::vector<double> paperStart(4, -1);
    double pedestalStart = -1, puzzleStart = -1;
    for (double t = frame; t < d + 3.2; t += frame) {
        world.Frame();
        for (int i = 0; i < 4; ++i)
            if (paperStart[std::size_t(i)] < 0 && papers[std::size_t(i)]->localScale().x > 0) paperStart[std::size_t(i)] = t;
        if (pedestalStart < 0 && anim->Peana->localPosition().y < peanaHome + 10 - 1e-4f) pedestalStart = t;
        if (puzzleStart < 0 && !game->slots.empty()) puzzleStart = t;
    }
    const double expected[] = {0.8, 0.85, 0.95, 1.1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(paperStart[std::size_t(i)], d + expected[i], 1.5 * frame) << "paper " << i;
    EXPECT_NEAR(pedestalStart, d + 1.4, 1.5 * frame);
    EXPECT_NEAR(puzzleStart, d + 2.8, 1.5 * frame);
    world.Seconds(0.5);
    EXPECT_NEAR(anim->Peana->localPosition().y, peanaHome, 1e-3f);
    EXPECT_NEAR(papers[0]->localScale().x, 1.2f, 1e-3f) << "back to its own scale";
}

TEST_F(PuzzleTest, AloneTheExitBringsTheRoomBackWithANewPuzzle) {
    Build({.pieces = 2, .animations = true, .papers = 2});
    world.Seconds(5);
    const Vector3 wallHome = anim->Wall->localPosition(), boardHome = anim->Board->localPosition();
    DropNear(Piece(0), {0, 0, 0});
    DropNear(Piece(1), {0, 0, 0});
    world.Seconds(0.3);
    ASSERT_TRUE(CelebrationShown());
    const int plays = analytics->Count("minigame_play");

    anim->ExitAnimation();
    const float t = PuzzleAnimations::ExitStart(2);
    world.Seconds(t + 1.85);
    EXPECT_LT(anim->Wall->localPosition().y, wallHome.y - 9) << "the room has left";
    world.Seconds(0.1 + anim->delay + 1.0);
    EXPECT_NEAR(anim->Wall->localPosition().y, wallHome.y, 1e-3f) << "the room is back in its place";
    world.Seconds(PuzzleAnimations::PedestalStart(anim->delay, 2) + 1.4 - anim->delay - 1.0 + 0.1);
    EXPECT_EQ(analytics->Count("minigame_play"), plays + 1) << "a new puzzle started";
    EXPECT_NEAR(anim->Board->localPosition().y, boardHome.y, 1e-3f);
    EXPECT_FALSE(Piece(0)->done);
    EXPECT_EQ(game->piecesDone, 0);
}

}  // namespace
}  // namespace puzzle_test
