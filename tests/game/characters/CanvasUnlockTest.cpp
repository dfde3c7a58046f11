#include <gtest/gtest.h>

#include "game/characters/CanvasUnlock.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine;

// The feeding scene's end: the controller, the card with its wiring, and a museum to go to.
struct UnlockFixture : ::testing::Test {
    testing_support::TestWorld world;
    MainGame* game = nullptr;
    CanvasUnlock* card = nullptr;
    Text* name = nullptr;
    Image* veil = nullptr;
    AudioSource* roarSource = nullptr;
    Template picture{"TestUnlockImage", [](GameObject& root) {
                         GameObject::Create("Puppet", root.transform())->AddComponent<Dinosaur>();
                     }};

    void SetUp() override {
        BuildSettings::Register({6, "Museum", nullptr, [](Scene) { GameObject::Create("MuseumRoot"); }});
        BuildSettings::Register({5, "EatGame", nullptr, [](Scene) {}});
        SceneManager::SetDeterministicLoads(true);
        SceneManager::LoadSceneAsync(5);
        world.Frame();
        game = GameObject::Create("MainGame")->AddComponent<MainGame>();
        GameObject* g = GameObject::Create("CanvasUnlock");
        card = g->AddComponent<CanvasUnlock>();
        roarSource = g->AddComponent<AudioSource>();
        card->_AudioSource = roarSource;
        card->DinoImagePlaceholder = GameObject::Create("Placeholder", g->transform())->transform();
        name = GameObject::Create("Name", g->transform())->AddComponent<Text>();
        card->DinoName = name;
        veil = GameObject::Create("Veil", g->transform())->AddComponent<Image>();
        veil->SetColor(Color(0.2f, 0.3f, 0.4f, 1.0f));
        card->veil = veil;
        AdsSeam::interstitials = 0;
    }
    void TearDown() override { BuildSettings::Clear(); }
};

TEST_F(UnlockFixture, InitShowsThePaintedSpeciesWithItsNameAndRoar) {
    const std::vector<Color> colors{{1, 0, 0, 1}, {0, 0, 1, 1}};
    auto roar = std::make_shared<AudioClip>(AudioClip{"roar_rex"});
    card->Init(&picture, colors, "Rex", roar);

    ASSERT_EQ(card->DinoImagePlaceholder->childCount(), 1);
    auto* dino = card->DinoImagePlaceholder->GetChild(0)->gameObject()->GetComponentInChildren<Dinosaur>();
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->DinoColors, colors);
    EXPECT_EQ(name->text(), "Rex");
    EXPECT_TRUE(roarSource->isPlaying());
    EXPECT_EQ(veil->color(), Color(0.2f, 0.3f, 0.4f, 0.0f));
}

TEST_F(UnlockFixture, InitWithAMissingPictureStillNamesAndRoars) {
    LogCapture log;
    card->Init(nullptr, {}, "Sail", std::make_shared<AudioClip>());
    EXPECT_EQ(card->DinoImagePlaceholder->childCount(), 0);
    EXPECT_EQ(name->text(), "Sail");
    EXPECT_TRUE(log.Contains("UnlockImage"));
}

TEST_F(UnlockFixture, MuseumButtonFadesTheVeilThenLoadsTheMuseum) {
    card->Init(&picture, {}, "Trike", nullptr);
    card->GoToMuseum();
    EXPECT_EQ(AdsSeam::interstitials, 1);
    world.Seconds(0.5);
    EXPECT_GT(veil->color().a, 0.0f);
    EXPECT_LT(veil->color().a, 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 5);

    world.Seconds(0.6);
    world.Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 6);
    EXPECT_NE(GameObject::Find("MuseumRoot"), nullptr);
}

TEST_F(UnlockFixture, MuseumButtonRequestsAnInterstitialEveryTime) {
    card->GoToMuseum();
    card->GoToMuseum();
    EXPECT_EQ(AdsSeam::interstitials, 2);
}

TEST_F(UnlockFixture, PlayAgainTwicePicksTwiceButStartsOneCurtain) {
    card->RestartGame();
    card->RestartGame();
    EXPECT_EQ(game->starts, 2);
    EXPECT_EQ(game->curtains, 1);
}

}  // namespace
