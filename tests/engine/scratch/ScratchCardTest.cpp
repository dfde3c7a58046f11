// Scratch cards in the object world: world-space brushing, stacked cards, progress notices.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scratch/ScratchCard.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {
ScratchCard* MakeCard(const char* name, Vector3 pos, Vector2 size, float brush = 0.25f) {
    auto* g = GameObject::Create(name);
    g->transform()->SetPosition(pos);
    auto* c = g->AddComponent<ScratchCard>();
    c->size = size;
    c->texelsPerUnit = 50;
    c->brushRadius = brush;
    return c;
}
}  // namespace

TEST(ScratchCardTest, StackedCardsEachReportTheirOwnArea) {
    TestWorld world;
    ScratchCard* field = MakeCard("field", {0, 0, 0}, {8, 4});
    ScratchCard* patch = MakeCard("patch", {2, 0, 0}, {1, 1});
    ScratchCard* hidden = MakeCard("hidden", {2, 0, 0}, {1, 1});
    hidden->gameObject()->SetActive(false);
    std::vector<float> fieldReports, patchReports;
    field->onProgress.Add([&](float p) { fieldReports.push_back(p); });
    patch->onProgress.Add([&](float p) { patchReports.push_back(p); });

    // A fast stroke: two samples, from bare field right across the patch.
    ScratchInput::PointerDown(0, {-3, 0});
    ScratchInput::PointerMove(0, {3, 0});
    ScratchInput::PointerUp(0);
    ASSERT_EQ(patchReports.size(), 1u);
    // The patch is crossed by a band 0.5 high through its middle: half of it.
    EXPECT_NEAR(patchReports[0], 0.5f, 0.03f);
    EXPECT_NEAR(fieldReports.back(), (6 * 0.5f + kPi * 0.25f * 0.25f) / 32.0f, 0.005f);
    EXPECT_EQ(fieldReports.size(), 2u);  // the dab, then the stroke
    EXPECT_EQ(hidden->progress(), 0.0f);

    // Scratching only bare field leaves the patch's progress alone and sends it nothing.
    ScratchInput::PointerDown(1, {-3, 1.5f});
    ScratchInput::PointerUp(1);
    EXPECT_EQ(patchReports.size(), 1u);
    // Re-scratching what is already bare changes nothing and so reports nothing.
    size_t before = fieldReports.size();
    ScratchInput::PointerDown(0, {-3, 0});
    EXPECT_EQ(fieldReports.size(), before);
    EXPECT_EQ(field->mask().erasedCount(), field->Recount());
}

TEST(ScratchCardTest, FillAndResetReportOnceEach) {
    TestWorld world;
    ScratchCard* c = MakeCard("card", {0, 0, 0}, {2, 2});
    c->transform()->SetLocalScale({2, 2, 1});
    std::vector<float> reports;
    c->onProgress.Add([&](float p) { reports.push_back(p); });
    c->Fill();
    c->Fill();
    EXPECT_EQ(c->progress(), 1.0f);
    c->Reset();
    c->Reset();
    EXPECT_EQ(c->progress(), 0.0f);
    EXPECT_EQ(reports, (std::vector<float>{1.0f, 0.0f}));

    // A scaled card keeps the brush its world size: a 0.25 dab on a card scaled 2 covers
    // pi * 0.125^2 of its 4 local square units.
    ScratchInput::PointerDown(0, {0, 0});
    EXPECT_NEAR(c->progress(), kPi * 0.125f * 0.125f / 4.0f, 0.002f);
}

TEST(ScratchCardTest, HandlerThatRemovesCardsMidStrokeIsSafe) {
    TestWorld world;
    ScratchCard* a = MakeCard("a", {0, 0, 0}, {2, 2});
    ScratchCard* b = MakeCard("b", {0, 0, 0}, {2, 2});
    // As when an uncovered bone flies off: the first report takes the other card away.
    Ref<ScratchCard> bRef(b);
    a->onProgress.Add([&](float) {
        if (bRef) DestroyImmediate(bRef->gameObject());
    });
    ScratchInput::PointerDown(0, {0, 0});
    ScratchInput::PointerMove(0, {0.5f, 0});
    EXPECT_GT(a->progress(), 0.0f);
    EXPECT_EQ(ScratchInput::cards().size(), 1u);
}

// The frame feed: the mouse (or first touch) through the main camera, one sample per frame.
TEST(ScratchCardTest, PointerFeedScratchesTheWholePathAndLeavesControlsAlone) {
    TestWorld world;
    Screen::SetSize(1000, 500);
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform()->SetPosition({0, 0, -10});
    camObj->AddComponent<Camera>();  // 10 units high, 20 wide: 50 px per unit
    ScratchCard* card = MakeCard("card", {0, 0, 0}, {20, 10}, 0.2f);

    // A fast stroke: pressed at one side, at the other side the next frame.
    Input::MouseMove({100, 250});
    Input::MouseButton(0, true);
    world.Frame();
    Input::BeginFrame();
    Input::MouseMove({900, 250});
    world.Frame();
    Input::BeginFrame();
    Input::MouseButton(0, false);
    world.Frame();
    for (float x = -7.9f; x <= 7.9f; x += 0.1f) {
        Vector2 m = card->WorldToMask({x, 0});
        EXPECT_EQ(card->mask().at(int(m.x), int(m.y)), ScratchMask::kErased) << "gap at x = " << x;
    }
    const int erased = card->mask().erasedCount();

    // A press on a button taps the button and scratches nothing under it.
    GameObject* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<RectTransform>();
    GameObject* buttonObj = GameObject::Create("Button", canvasObj->transform());
    auto* rt = buttonObj->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({200, 200});
    rt->SetAnchoredPosition({0, 0});
    buttonObj->AddComponent<Image>();
    buttonObj->AddComponent<Button>();
    world.Frame();
    Input::BeginFrame();
    Input::MouseMove({100, 100});
    Input::MouseButton(0, true);
    world.Frame();
    Input::BeginFrame();
    Input::MouseMove({150, 120});
    world.Frame();
    Input::BeginFrame();
    Input::MouseButton(0, false);
    world.Frame();
    EXPECT_EQ(card->mask().erasedCount(), erased);
    Screen::Reset();
    Input::Reset();
}
