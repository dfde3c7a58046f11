// What a scratch card puts on screen: the cover, and bare ground exactly where it was scratched,
// on cards small and as wide as the whole field.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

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

// A scene's prepare step may make a card's cover ahead of its first draw; what the card shows
// must not depend on whether it did, nor on a prepared cover that does not fit it.
TEST(ScratchCardDrawTest, APreparedCoverShowsWhatTheCardWouldHaveMade) {
    testing_support::TestWorld world;
    testing_support::TempDir dir;
    const std::string art = dir / "cover.svg";
    {
        // Four colours, so a cover stretched or shifted the wrong way shows at the probes.
        std::FILE* f = std::fopen(art.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<svg xmlns='http://www.w3.org/2000/svg' width='80' height='40'>"
                   "<rect width='40' height='20' fill='#ff0000'/><rect x='40' width='40' height='20' fill='#00ff00'/>"
                   "<rect y='20' width='40' height='20' fill='#ffff00'/><rect x='40' y='20' width='40' height='20' fill='#ff00ff'/>"
                   "</svg>", f);
        std::fclose(f);
    }
    HeadlessPlatform platform;
    ASSERT_TRUE(platform.Open({.width = 1920, .height = 1080}));  // 108 px per unit
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->SetBackgroundColor(Color::FromHex(0x0000FF));

    const Vector2 size{12, 4};   // wider than one tile
    std::vector<std::pair<int, int>> probes;
    for (int x = 330; x <= 1590; x += 90)
        for (int y = 340; y <= 740; y += 50) probes.push_back({x, y});
    enum class Cover { Own, Prepared, OtherSize };
    auto shown = [&](Cover how, bool stampFirst) {
        auto* g = GameObject::Create("card");
        auto* card = g->AddComponent<ScratchCard>();
        card->size = size;
        card->coverArt = art;
        if (how == Cover::Prepared) card->UsePreparedCover(ScratchCard::PrepareCover(size, card->texelsPerUnit, art));
        if (how == Cover::OtherSize) card->UsePreparedCover(ScratchCard::PrepareCover({6, 4}, card->texelsPerUnit, art));
        if (stampFirst) {
            card->BeginStroke(0, {1.5f, 0});
            card->EndStroke(0);
        }
        world.Frame();
        std::vector<std::uint32_t> px;
        for (auto [x, y] : probes) px.push_back(platform.ReadPixel(x, y) & 0xFFFFFF);
        DestroyImmediate(g);
        return px;
    };
    for (bool stampFirst : {false, true}) {
        SCOPED_TRACE(stampFirst ? "stamped before its first draw" : "untouched");
        const auto own = shown(Cover::Own, stampFirst);
        EXPECT_EQ(shown(Cover::Prepared, stampFirst), own);
        EXPECT_EQ(shown(Cover::OtherSize, stampFirst), own);
    }
    platform.Close();
}
