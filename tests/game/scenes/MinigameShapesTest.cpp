// The puzzle, colouring and feeding scenes at the screen shapes the game meets, from 4:3 to
// 21:9 and in a portrait window: the background covers the whole view (the camera's clear
// colour shows nowhere at the edges), and everything a finger can touch lies whole on screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Screen.h"
#include "engine/input/Collider2D.h"
#include "engine/render/Camera.h"
#include "game/characters/DinoTemplates.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/scenes/ColorScene.h"
#include "game/scenes/EatScene.h"
#include "game/scenes/PuzzleScene.h"
#include "game/scenes/SceneKit.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

struct SceneCase {
    const char* name;
    void (*registerScene)();
    int buildIndex;
    double settle;  // seconds until the entry choreography is over and everything is touchable
};

const SceneCase kScenes[] = {
    {"puzzle", RegisterPuzzleScene, 3, 6.5},
    {"color", RegisterColorScene, 4, 7.4},
    {"eat", RegisterEatScene, 5, 4.0},
};

class MinigameShapesTest : public testing_support::SceneTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        DinoTemplates::RegisterAll();
        RegisterCharacterTemplates();
        GetParam().registerScene();
    }
    std::uint32_t Rgb(float x, float y) {
        return platform.ReadPixel(static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
    }
};

TEST_P(MinigameShapesTest, EveryScreenShapeIsCoveredAndKeepsEverythingTouchableOnScreen) {
    struct Size { int w, h; };
    const SceneCase& scene = GetParam();
    for (const Size size : {Size{1280, 720}, Size{2400, 1080}, Size{2560, 1080}, Size{2048, 1536}, Size{1080, 2400}}) {
        const std::string shape = std::to_string(size.w) + "x" + std::to_string(size.h);
        SCOPED_TRACE(shape);
        platform.Close();
        ASSERT_TRUE(platform.Open({.width = size.w, .height = size.h}));
        Load(scene.buildIndex, scene.settle);
        const float w = float(Screen::width()), h = float(Screen::height());
        ASSERT_GE(w / h, 1.33f);  // a portrait window shows the landscape game fitted inside
        ASSERT_LE(w / h, 2.38f);

        // A clear colour no art uses: wherever it shows, the background leaves a bar.
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        cam->SetBackgroundColor(Palette::Hex(0xFF00FF));
        for (float x : {1.0f, w * 0.25f, w * 0.5f, w * 0.75f, w - 2})
            for (float y : {1.0f, h * 0.25f, h * 0.5f, h * 0.75f, h - 2})
                EXPECT_NE(Rgb(x, y), 0xFF00FFu) << scene.name << ": the clear colour at " << x << ", " << y;

        // Every collider a finger can reach lies whole inside the part of the view it can touch.
        const Rect safe = Screen::safeArea();
        int touchables = 0;
        for (Collider2D* c : Collider2D::All()) {
            if (!c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
            const Bounds b = c->bounds();
            const Vector3 lo = cam->WorldToScreenPoint(b.min()), hi = cam->WorldToScreenPoint(b.max());
            const std::string name = c->gameObject()->name();
            ++touchables;
            EXPECT_GE(lo.x, safe.x - 1) << scene.name << ": " << name;
            EXPECT_LE(hi.x, safe.x + safe.width + 1) << scene.name << ": " << name;
            EXPECT_GE(lo.y, safe.y - 1) << scene.name << ": " << name;
            EXPECT_LE(hi.y, safe.y + safe.height + 1) << scene.name << ": " << name;
        }
        EXPECT_GT(touchables, 0);
        cam->SetBackgroundColor(Palette::Sky);
        EXPECT_TRUE(Screenshot(std::string(scene.name) + "_" + shape + ".png"));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, MinigameShapesTest, ::testing::ValuesIn(kScenes),
                         [](const auto& scene) { return std::string(scene.param.name); });

}  // namespace
