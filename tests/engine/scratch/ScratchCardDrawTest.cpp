// What a scratch card puts on screen: the cover, and bare ground exactly where it was scratched,
// on cards small and as wide as the whole field.
#include <gtest/gtest.h>

#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Render.h"
#include "engine/scratch/ScratchCard.h"
#include "tests/support/TestWorld.h"

using namespace engine;

TEST(ScratchCardDrawTest, ScratchedTexelsShowWhatLiesBeneathAtTheirPlace) {
    testing_support::TestWorld world;
    HeadlessPlatform platform;
    ASSERT_TRUE(platform.Open({.width = 1920, .height = 1080}));  // 108 px per unit
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->SetBackgroundColor(Color::FromHex(0x0000FF));
    auto blue = [&](int x, int y) { return (platform.ReadPixel(x, y) & 0xFFFFFF) == 0x0000FF; };

    for (float width : {20.0f, 16.0f, 4.0f}) {
        SCOPED_TRACE(width);
        auto* g = GameObject::Create("card");
        auto* card = g->AddComponent<ScratchCard>();
        card->size = {width, 4};
        card->color = Color::FromHex(0xFF0000);
        world.Frame();
        EXPECT_FALSE(blue(1122, 540));
        // A dab of radius 0.45 at world (1.5, 0): screen x 1122, 49 px either side.
        card->BeginStroke(0, {1.5f, 0});
        card->EndStroke(0);
        world.Frame();
        EXPECT_TRUE(blue(1122, 540));
        EXPECT_TRUE(blue(1090, 540));
        EXPECT_TRUE(blue(1122, 500));
        EXPECT_FALSE(blue(1060, 540));
        EXPECT_FALSE(blue(1122, 480));
        if (width > 4) {
            EXPECT_FALSE(blue(1185, 540));
        }
        card->Fill();
        world.Frame();
        EXPECT_TRUE(blue(800, 540));
        card->Reset();
        world.Frame();
        EXPECT_FALSE(blue(1122, 540));
        DestroyImmediate(g);
    }
    platform.Close();
}
