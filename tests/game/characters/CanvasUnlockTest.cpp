#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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
        MakeCard();
    }
    // The card of the feeding scene (it goes with the scene).
    void MakeCard() {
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

// While the card is up the museum's art is made on a worker, so the museum button's load only
// builds; a museum without that step still opens.
TEST_F(UnlockFixture, TheCardHasTheMuseumPreparedBeforeItIsBuilt) {
    for (bool hasPrepare : {true, false}) {
        SCOPED_TRACE(hasPrepare);
        LoadAndWait(static_cast<int>(Levels::EatGame));
        MakeCard();
        loaded.clear();
        auto prepared = std::make_shared<std::atomic<int>>(0);
        auto preparedAtBuild = std::make_shared<int>(-1);
        SceneDefinition museum{CanvasUnlock::MuseumBuildIndex, "Museum", nullptr,
                               [prepared, preparedAtBuild](Scene) { *preparedAtBuild = prepared->load(); }};
        if (hasPrepare) museum.prepare = [prepared] { prepared->fetch_add(1); };
        BuildSettings::Register(museum);

        card->Init(&picture, {}, "Trike", nullptr);
        if (hasPrepare) {
            // Started by the card alone: nothing has asked for the museum yet.
            for (int i = 0; i < 10000 && prepared->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(prepared->load(), 1);
        }
        card->GoToMuseum();
        world.Seconds(1.1);
        world.Frames(2);
        EXPECT_EQ(loaded, std::vector<int>{6});
        EXPECT_EQ(*preparedAtBuild, hasPrepare ? 1 : 0) << "made once, before the build";
    }
}

// The card asks for an advert whether or not a game was started in this run; the shell's own
// trips to the museum only ask after the first game.
TEST_F(UnlockFixture, MuseumButtonRequestsAnInterstitialEveryTime) {
    for (bool gameStarted : {false, true}) {
        SCOPED_TRACE(gameStarted);
        mg()->canShowAdd = gameStarted;
        const int before = ads.Count("ShowInterstitialAd");
        card->Init(&picture, {}, "Trike", nullptr);  // a fresh card each time
        card->GoToMuseum();
        EXPECT_EQ(ads.Count("ShowInterstitialAd"), before + 1);
    }
}

// The buttons stay live under the museum fade: whatever is tapped after the first, each card
// leads one way, once, with at most one interstitial.
TEST_F(UnlockFixture, EachCardLeadsOneWayOnce) {
    struct Case { bool museumFirst, museumSecond; int to; int ads; };
    const Case cases[] = {{true, true, 6, 1}, {true, false, 6, 1}, {false, true, 2, 0}, {false, false, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.museumFirst ? "museum" : "again") + " then " + (c.museumSecond ? "museum" : "again"));
        LoadAndWait(static_cast<int>(Levels::EatGame));
        MakeCard();
        loaded.clear();
        ads.calls.clear();
        card->Init(&picture, {}, "Trike", nullptr);
        const int lastBefore = PlayerPrefs::GetInt("LastDino", -1);
        c.museumFirst ? card->GoToMuseum() : card->RestartGame();
        const int picked = PlayerPrefs::GetInt("LastDino", -1);
        world.Seconds(0.15);  // the card is still there under the fade
        c.museumSecond ? card->GoToMuseum() : card->RestartGame();
        EXPECT_TRUE(card->chosen());
        if (!c.museumFirst) {
            EXPECT_NE(picked, lastBefore);
        }
        EXPECT_EQ(PlayerPrefs::GetInt("LastDino", -1), picked) << "no second pick";
        world.Seconds(5);
        EXPECT_EQ(loaded, std::vector<int>{c.to});
        EXPECT_EQ(ads.Count("ShowInterstitialAd"), c.ads);
    }
}

TEST_F(UnlockFixture, PlayAgainWithoutTheShellOnlyLogs) {
    DestroyImmediate(mg());
    LogCapture log;
    card->RestartGame();
    EXPECT_TRUE(log.Contains("MainGame"));
}

}  // namespace
