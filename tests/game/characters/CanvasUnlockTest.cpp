#include <gtest/gtest.h>

#include "engine/anim/SkeletonRenderer.h"
#include "engine/audio/AudioSource.h"
#include "engine/storage/Preferences.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"
#include "engine/tween/Tween.h"
#include "game/shell/MainGame.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

using namespace engine;
using Levels = MainGame::Levels;

// The end of the feeding scene, reached through the shell's scene flow, with the card wired up.
struct UnlockFixture : shell_test::ShellTest {
    CanvasUnlock* card = nullptr;
    Text* name = nullptr;
    Image* veil = nullptr;
    AudioSource* roarSource = nullptr;
    Template picture = *[] {
        DinoTemplates::RegisterAll();
        return Resources::LoadTemplate(DinoTemplates::UnlockName("rex"));
    }();
    std::vector<int> loaded;  // build indices, in the order they finished loading
    EventToken loadedToken = 0;

    void SetUp() override {
        ShellTest::SetUp();
        Tweens::Init();
        LoadAndWait(static_cast<int>(Levels::EatGame));
        loadedToken = SceneManager::sceneLoaded.Add([this](Scene s, LoadSceneMode) { loaded.push_back(s.buildIndex()); });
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
    }
    void TearDown() override {
        SceneManager::sceneLoaded.Remove(loadedToken);  // the notice outlives this fixture
        ShellTest::TearDown();
    }
};

TEST_F(UnlockFixture, InitShowsThePaintedSpeciesWithItsNameAndRoar) {
    const std::vector<Color> colors{{1, 0, 0, 1}, {0, 0, 1, 1}};
    card->Init(&picture, colors, "Rex", AudioClip::Silent("roar", 0.5f));

    ASSERT_EQ(card->DinoImagePlaceholder->childCount(), 1);
    auto* dino = card->DinoImagePlaceholder->GetChild(0)->gameObject()->GetComponentInChildren<Dinosaur>();
    ASSERT_NE(dino, nullptr);
    ASSERT_GE(dino->DinoColors.size(), colors.size());
    EXPECT_EQ(dino->DinoColors[0], colors[0]);
    EXPECT_EQ(dino->DinoColors[1], colors[1]);
    EXPECT_EQ(name->text(), "Rex");
    EXPECT_TRUE(roarSource->isPlaying());
    EXPECT_EQ(veil->color(), Color(0.2f, 0.3f, 0.4f, 0.0f));  // see-through, same tint
}

TEST_F(UnlockFixture, InitWithAMissingPictureStillNamesAndRoars) {
    world.ExpectError("no unlock picture template");
    LogCapture log;
    card->Init(nullptr, {}, "Sail", AudioClip::Silent("roar", 0.5f));
    EXPECT_EQ(card->DinoImagePlaceholder->childCount(), 0);
    EXPECT_EQ(name->text(), "Sail");
    EXPECT_TRUE(roarSource->isPlaying());
    EXPECT_TRUE(log.Contains("UnlockImage"));
}

TEST_F(UnlockFixture, MuseumButtonFadesTheVeilThenLoadsTheMuseumDirectly) {
    card->Init(&picture, {}, "Trike", nullptr);
    card->GoToMuseum();
    EXPECT_FALSE(mg()->transitioning);  // no curtain on this way
    world.Seconds(0.5);
    EXPECT_GT(veil->color().a, 0.0f);
    EXPECT_LT(veil->color().a, 1.0f);
    EXPECT_EQ(active(), 5);

    world.Seconds(0.55);
    world.Frames(2);
    EXPECT_EQ(active(), 6);
    EXPECT_EQ(loaded, std::vector<int>{6});
}

// The card asks for an advert whether or not a game was started in this run; the shell's own
// trips to the museum only ask after the first game.
TEST_F(UnlockFixture, MuseumButtonRequestsAnInterstitialEveryTime) {
    for (bool gameStarted : {false, true}) {
        SCOPED_TRACE(gameStarted);
        mg()->canShowAdd = gameStarted;
        const int before = ads.Count("ShowInterstitialAd");
        card->GoToMuseum();
        EXPECT_EQ(ads.Count("ShowInterstitialAd"), before + 1);
    }
}

TEST_F(UnlockFixture, PlayAgainTwicePicksTwiceButStartsOneCurtain) {
    std::vector<int> picks;
    for (int i = 0; i < 2; ++i) {
        card->RestartGame();
        picks.push_back(PlayerPrefs::GetInt("LastDino", -1));
    }
    EXPECT_NE(picks[0], -1);
    EXPECT_NE(picks[1], picks[0]);  // a second random pick, never the same species twice
    EXPECT_TRUE(On(mg()->TransitionToDigCanvas));

    world.Seconds(5);
    EXPECT_EQ(loaded, std::vector<int>{2});
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(mg()->_dinoData, SO_Dinosaur::LoadAll()[static_cast<std::size_t>(picks[1])]);
}

TEST_F(UnlockFixture, PlayAgainWithoutTheShellOnlyLogs) {
    DestroyImmediate(mg());
    LogCapture log;
    card->RestartGame();
    EXPECT_TRUE(log.Contains("MainGame"));
}

}  // namespace
