#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/input/Input.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/scenes/SceneKit.h"
#include "game/shell/CurtainFade.h"
#include "tests/game/shell/ShellFixture.h"

using engine::GameObject;
using engine::PlayerPrefs;
using engine::SceneManager;
using Levels = MainGame::Levels;

namespace shell_test {
namespace {

bool WorldTakesPointers() { return engine::Camera::main()->GetComponent<engine::Physics2DRaycaster>()->enabled(); }

TEST_F(ShellTest, CurtainWaitsTwoSecondsOfRealTimeThenLoads) {
    ASSERT_TRUE(mg());
    mg()->StartGame();
    EXPECT_TRUE(mg()->canShowAdd);
    EXPECT_TRUE(mg()->transitioning);
    EXPECT_TRUE(On(mg()->TransitionToDigCanvas));
    EXPECT_FALSE(On(mg()->TransitionToMuseumCanvas));

    // A second request while the curtain is down is dropped.
    mg()->TransitionToScene(Levels::Museum);
    EXPECT_FALSE(On(mg()->TransitionToMuseumCanvas));

    EXPECT_FALSE(WorldTakesPointers());  // no taps or drags on world objects during the wait
    world.Seconds(1.95);
    EXPECT_FALSE(SceneManager::GetSceneByBuildIndex(1).IsValid());  // gone behind the curtain
    EXPECT_FALSE(SceneManager::GetSceneByBuildIndex(2).IsValid());  // not built before the wait's end
    EXPECT_FALSE(WorldTakesPointers());
    world.Seconds(0.1);
    EXPECT_FALSE(mg()->transitioning);
    EXPECT_TRUE(WorldTakesPointers());
    world.Frame();
    EXPECT_EQ(active(), 2);
    EXPECT_FALSE(On(mg()->TransitionToDigCanvas));  // the new level's set-up hides it
    world.Seconds(3);
    EXPECT_EQ(active(), 2);  // the dropped museum request never comes back
}

// The next scene's art is made only once the curtain hides an empty stage, and the curtain's own
// large picture lives only while it is down.
TEST_F(ShellTest, CurtainHoldsItsPictureOnlyDuringATripAndTheOldSceneGoesBeforeTheNextIsPrepared) {
    static std::atomic<int> prepared{0};
    static std::atomic<bool> oldSceneThere{true};
    prepared = 0;
    engine::BuildSettings::Register({2, "Scene2",
                                     [] {
                                         oldSceneThere = GameObject::Find("Scene1Root") != nullptr;
                                         ++prepared;
                                     },
                                     [](engine::Scene) { GameObject::Create("Scene2Root"); }});
    auto* curtain = mg()->TransitionToDigCanvas->GetComponent<CurtainFade>();
    ASSERT_TRUE(curtain && curtain->picture);
    auto curtainInCache = [] {
        for (const auto& e : engine::TextureCache::Entries())
            if (e.key.find("curtain_dig") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(curtain->picture->sprite());
    EXPECT_FALSE(curtainInCache());

    mg()->StartGame();
    EXPECT_TRUE(On(mg()->TransitionToDigCanvas));  // it blocks taps before its picture is up
    world.Frames(3);
    EXPECT_TRUE(curtain->picture->sprite());
    EXPECT_EQ(prepared, 0);  // the menu still shows through the fading curtain
    // The prepare runs on a worker in real time while frames here take no time at all: once the
    // curtain covers, each frame gives the worker real time, so a loaded machine cannot run the
    // curtain's wait out first.
    ASSERT_TRUE(world.RunUntil([&] { return curtain->covered(); }, 1.5));
    for (int f = 0; f < 20 && prepared == 0; ++f) {
        world.Frame();
        for (int ms = 0; ms < 300 && prepared == 0; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(prepared, 1);
    EXPECT_FALSE(oldSceneThere);
    EXPECT_TRUE(curtain->covered());
    ASSERT_TRUE(world.RunUntil([] { return active() == 2; }, 2));
    EXPECT_EQ(prepared, 1);  // the load only builds
    EXPECT_FALSE(curtain->picture->sprite());
    EXPECT_FALSE(curtainInCache());
}

// What was made ahead for a scene the child did not go to (the museum under the unlock card, when
// they play again instead) goes behind the next curtain, and that scene is made afresh next time.
TEST_F(ShellTest, AssetsMadeAheadForAnotherSceneGoBehindTheCurtain) {
    static SceneKit::PreparedAssets<std::vector<char>> museumArt;
    static std::atomic<int> prepared{0}, madeByBuild{0};
    prepared = madeByBuild = 0;
    const int museum = static_cast<int>(Levels::Museum);
    engine::BuildSettings::Register({museum, "Scene" + std::to_string(museum),
                                     [] {
                                         museumArt.Prepare([] { return std::vector<char>(1 << 20); });
                                         ++prepared;
                                     },
                                     [](engine::Scene) {
                                         museumArt.Take([] {
                                             ++madeByBuild;
                                             return std::vector<char>();
                                         });
                                         GameObject::Create("MuseumRoot");
                                     }});
    SceneManager::PrepareSceneAsync(museum);  // as the unlock card does
    for (int ms = 0; ms < 3000 && prepared == 0; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(prepared, 1);

    mg()->StartGame();  // the child plays again: through the curtain to the dig
    ASSERT_TRUE(world.RunUntil([] { return active() == static_cast<int>(Levels::DigGame); }, 3));
    museumArt.Take([] {
        ++madeByBuild;
        return std::vector<char>();
    });
    EXPECT_EQ(madeByBuild, 1) << "the museum's early art outlived the trip to the dig";

    // The next time the museum is asked for ahead, it is prepared again and its build uses that.
    madeByBuild = 0;
    SceneManager::PrepareSceneAsync(museum);
    for (int ms = 0; ms < 3000 && prepared == 1; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(prepared, 2);
    SceneManager::LoadSceneAsync(museum);
    world.Frames(2);
    EXPECT_TRUE(GameObject::Find("MuseumRoot"));
    EXPECT_EQ(madeByBuild, 0);
}

// A scene that goes missing while the curtain waits (the old one already gone) lifts the curtain
// onto the menu, built again and working.
TEST_F(ShellTest, NextSceneMissingAtTheWaitsEndLandsOnAWorkingMenu) {
    world.ExpectError("has not been added to the build settings");
    LoadAndWait(6);
    mg()->StartGame();
    world.Seconds(1);
    ASSERT_FALSE(SceneManager::GetSceneByBuildIndex(6).IsValid());
    // Build settings without the dig, the same stand-ins otherwise.
    engine::BuildSettings::Clear();
    for (int i : {1, 6})
        engine::BuildSettings::Register({i, "Scene" + std::to_string(i), nullptr, [i](engine::Scene) {
                                             GameObject::Create("Scene" + std::to_string(i) + "Root");
                                             if (i == 1) BuildRoot();
                                         }});
    world.Seconds(1.1);
    world.Frame();
    EXPECT_EQ(active(), 1);
    EXPECT_TRUE(GameObject::Find("Scene1Root"));
    EXPECT_FALSE(mg()->transitioning);
    EXPECT_FALSE(On(mg()->TransitionToDigCanvas));
    EXPECT_TRUE(WorldTakesPointers());
    mg()->LoadMuseum();  // the menu leads on again
    world.Seconds(2.1);
    world.Frame();
    EXPECT_EQ(active(), 6);
}

// Nothing a child does while the stage is empty behind the curtain breaks the trip.
TEST_F(ShellTest, TapsKeysAndPausesOnAnEmptyStageLeaveTheTripAlone) {
    mg()->StartGame();
    world.Seconds(1);
    ASSERT_EQ(SceneManager::sceneCount(), 0);
    engine::Input::KeyDown(engine::KeyCode::Escape);
    world.Frame();
    engine::Input::KeyUp(engine::KeyCode::Escape);
    EXPECT_TRUE(Tap("Curtain"));
    engine::Application::SetPaused(true);
    world.Frame();
    engine::Application::SetPaused(false);
    world.Seconds(1.1);
    world.Frame();
    EXPECT_EQ(active(), 2);
    EXPECT_FALSE(mg()->transitioning);
}

TEST_F(ShellTest, CurtainTimerIgnoresGameTimeScale) {
    engine::Time::SetTimeScale(0);
    mg()->LoadMuseum();
    EXPECT_TRUE(On(mg()->TransitionToMuseumCanvas));
    world.Seconds(2.05);
    world.Frame();
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(active(), 6);
}

TEST_F(ShellTest, MainMenuHasNoCurtainAndNoWait) {
    LoadAndWait(6);
    mg()->LoadMainMenu();
    EXPECT_FALSE(mg()->transitioning);
    EXPECT_TRUE(WorldTakesPointers());
    EXPECT_FALSE(On(mg()->TransitionToDigCanvas));
    EXPECT_FALSE(On(mg()->TransitionToMuseumCanvas));
    world.Frame();
    EXPECT_EQ(active(), 1);
}

TEST_F(ShellTest, UnregisteredSceneLogsAndLeavesTheGameWhereItIs) {
    world.ExpectError("has not been added to the build settings");
    engine::BuildSettings::Clear();
    engine::LogCapture log;
    mg()->StartGame();
    world.Seconds(2.2);
    EXPECT_EQ(active(), 1);
    EXPECT_FALSE(mg()->transitioning);
    EXPECT_FALSE(On(mg()->TransitionToDigCanvas));  // the menu is usable again
    EXPECT_TRUE(log.Contains("build index 2"));
}

TEST_F(ShellTest, InterstitialsAreRequestedOnlyAfterTheFirstGame) {
    mg()->LoadMuseum();
    world.Seconds(2.1);
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 0);
    mg()->LoadMainMenu();
    world.Frame();
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 0);

    mg()->StartGame();
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 0);
    world.Seconds(2.1);
    mg()->LoadMainMenu();
    world.Frame();
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 1);
    mg()->LoadMuseum();
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 2);
}

struct SetUpRow {
    int index;
    bool saved;
    bool canvas, dig, home, back, close, drag;
    const char* ad;  // the ads request of the set-up, or null
};

TEST_F(ShellTest, LevelSetUpForEveryBuildIndex) {
    const SetUpRow rows[] = {
        {0, false, false, true, true, true, true, false, nullptr},
        {1, false, false, true, true, true, true, false, "HideBanner"},
        {2, false, true, false, true, false, false, false, "ShowBanner(false)"},
        {2, true, true, false, false, true, false, false, "ShowBanner(false)"},
        {3, true, true, false, false, true, false, false, "ShowBanner(false)"},
        {4, false, true, false, true, false, false, false, "ShowBanner(false)"},
        {5, true, true, false, false, true, false, false, "ShowBanner(false)"},
        {6, false, true, true, true, false, false, true, "ShowBanner(false)"},
        {7, true, true, false, false, false, true, false, "ShowBanner(false)"},
    };
    GameObject* cam = GameObject::Find("Main Camera");
    for (const SetUpRow& r : rows) {
        SCOPED_TRACE("build index " + std::to_string(r.index) + (r.saved ? " with" : " without") + " a saved dinosaur");
        mg()->playerData->_dinoHabitats[1].dinos.clear();
        if (r.saved) mg()->playerData->_dinoHabitats[1].dinos.push_back(Dino{});
        // Start from the opposite of every expected state so "unchanged" shows.
        for (auto* b : {&mg()->DigButton, &mg()->HomeButton, &mg()->BackButton, &mg()->CloseInspectButton})
            (*b)->SetActive(true);
        mg()->HomeButton->transform()->SetLocalScale({0.2f, 0.2f, 0.2f});
        mg()->TransitionToDigCanvas->SetActive(true);
        cam->transform()->SetPosition({12, 3, -10});
        ads.calls.clear();

        LoadAndWait(r.index);
        ASSERT_EQ(active(), r.index);
        EXPECT_EQ(On(mg()->GameCanvas), r.canvas);
        EXPECT_EQ(On(mg()->DigButton), r.dig);
        EXPECT_EQ(On(mg()->HomeButton), r.home);
        EXPECT_EQ(On(mg()->BackButton), r.back);
        EXPECT_EQ(On(mg()->CloseInspectButton), r.close);
        EXPECT_EQ(On(mg()->CameraDragObject), r.drag);
        EXPECT_FALSE(On(mg()->TransitionToDigCanvas));
        EXPECT_EQ(mg()->HomeButton->transform()->localScale(), engine::Vector3::one());
        EXPECT_EQ(ads.calls, r.ad ? std::vector<std::string>{r.ad} : std::vector<std::string>{});
        const bool minigame = r.index >= 2 && r.index <= 5;
        EXPECT_EQ(cam->transform()->position(), minigame ? engine::Vector3(0, 3, -10) : engine::Vector3(12, 3, -10));
        if (minigame) {
            EXPECT_NE(On(mg()->HomeButton), On(mg()->BackButton));
        }
    }
}

TEST_F(ShellTest, BuildIndicesAboveSevenOnlyResetTheOverlay) {
    engine::BuildSettings::Register({8, "Extra", nullptr, [](engine::Scene) {}});
    mg()->GameCanvas->SetActive(true);
    mg()->TransitionToMuseumCanvas->SetActive(true);
    ads.calls.clear();
    LoadAndWait(8);
    EXPECT_TRUE(On(mg()->GameCanvas));
    EXPECT_FALSE(On(mg()->TransitionToMuseumCanvas));
    EXPECT_TRUE(ads.calls.empty());
}

TEST_F(ShellTest, ButtonsShrinkThenNavigate) {
    struct Case {
        void (MainGame::*press)();
        engine::Ref<GameObject> MainGame::*button;
        int from, to;
    };
    const Case cases[] = {
        {&MainGame::HomeButtonPressed, &MainGame::HomeButton, 2, 1},
        {&MainGame::BackButtonPressed, &MainGame::BackButton, 3, 6},
        {&MainGame::CloseInspect, &MainGame::CloseInspectButton, 7, 6},
        {&MainGame::DigButtonClick, &MainGame::DigButton, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        LoadAndWait(c.from);
        GameObject* button = (mg()->*(c.button)).get();
        button->SetActive(true);
        (mg()->*(c.press))();
        world.Seconds(0.4);
        EXPECT_EQ(active(), c.from);
        EXPECT_LT(button->transform()->localScale().x, 0.9f);
        world.Seconds(0.15 + 2.1);  // a curtain where there is one
        EXPECT_EQ(active(), c.to);
    }
}

TEST_F(ShellTest, DigButtonTappedTwiceStartsOneGame) {
    LoadAndWait(6);
    world.Seconds(0.6);  // the button has grown in
    ASSERT_TRUE(Tap("DigButton"));
    EXPECT_FALSE(mg()->DigButton->GetComponent<engine::Button>()->interactable());
    world.Seconds(0.4);
    Tap("DigButton");  // shrinking but still under the finger: ignored
    world.Seconds(0.2);
    // Every game picks a species other than the last one, so a second game would show here.
    const int picked = PlayerPrefs::GetInt("LastDino", -1);
    ASSERT_NE(picked, -1);
    world.Seconds(2.2);
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("LastDino", -1), picked);
    // The next level's set-up makes the overlay buttons answer again.
    EXPECT_TRUE(mg()->HomeButton->GetComponent<engine::Button>()->interactable());
}

TEST_F(ShellTest, SaveDinoStoresThePuppetsColoursInTheSpeciesBeingPlayed) {
    struct PaintedPuppet {
        std::vector<engine::Color> DinoColors;
    };
    const SO_Dinosaur* species = SO_Dinosaur::LoadAll()[2];
    mg()->StartGame(species);
    PaintedPuppet puppet{{engine::Color(1, 0, 0, 1), engine::Color(0, 0, 1, 1)}};
    mg()->SaveDino(&puppet);
    EXPECT_TRUE(mg()->playerData->HasHabitat(species->ID));
    EXPECT_FALSE(mg()->playerData->HasHabitat(0));
    EXPECT_EQ(mg()->playerData->GetFirstDinoColor(species->ID), puppet.DinoColors);
}

// --- Warm-up ---------------------------------------------------------------------------------

class WarmUpTest : public ShellTest {
protected:
    std::atomic<bool> release{true};
    void SetUp() override {
        ShellTest::SetUp();
        // Scene 3 takes as long as the test says: its preparation waits for `release`.
        engine::SceneDefinition def{3, "Scene3", [this] {
                                        while (!release.load()) std::this_thread::yield();
                                    },
                                    [](engine::Scene) { GameObject::Create("Scene3Root"); }};
        engine::BuildSettings::Register(std::move(def));
        mg()->StartGame();
        world.Seconds(2.1);
        ASSERT_EQ(active(), 2);
    }
    void TearDown() override {
        release = true;
        ShellTest::TearDown();
    }
};

TEST_F(WarmUpTest, NextSceneBeforeTheLoadIsReadySwitchesAsSoonAsItIs) {
    engine::SceneManager::SetDeterministicLoads(false);
    release = false;
    engine::LogCapture log;
    mg()->WarmUpNextScene();
    world.Frames(3);
    EXPECT_TRUE(log.Contains("CurrentScene: 2"));
    mg()->NextScene();
    world.Frames(5);
    EXPECT_EQ(active(), 2);
    release = true;
    // The worker is a real thread: give it wall-clock time between frames.
    for (int i = 0; i < 2000 && active() != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.Frame();
    }
    EXPECT_EQ(active(), 3);
    EXPECT_FALSE(mg()->activateNextScene);
    engine::SceneManager::SetDeterministicLoads(true);
}

TEST_F(WarmUpTest, NextSceneAfterTheLoadIsReadySwitchesThen) {
    mg()->WarmUpNextScene();
    world.Seconds(1);
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(SceneManager::sceneCount(), 1);  // held back: not built yet
    mg()->NextScene();
    world.Frames(2);
    EXPECT_EQ(active(), 3);
    EXPECT_EQ(mg()->_currentScene, 2);
}

// A NextScene with nothing held back is forgotten: a later warm-up waits to be asked.
TEST_F(WarmUpTest, NextSceneWithoutWarmUpIsForgotten) {
    mg()->NextScene();
    world.Seconds(1);
    EXPECT_EQ(active(), 2);
    EXPECT_FALSE(mg()->activateNextScene);
    mg()->WarmUpNextScene();
    world.Frames(3);
    EXPECT_EQ(active(), 2);
    mg()->NextScene();
    world.Frames(3);
    EXPECT_EQ(active(), 3);
}

// After the celebration there may be no next scene in this build: the child goes home, whether
// the hand-over is asked for before or after the missing scene is found.
TEST_F(ShellTest, MissingNextSceneGoesHome) {
    world.ExpectError("has not been added to the build settings");
    for (const bool askEarly : {true, false}) {
        SCOPED_TRACE(askEarly ? "asked before the warm-up fails" : "asked after");
        engine::BuildSettings::Clear();
        for (int i : {1, 2})
            engine::BuildSettings::Register({i, "Scene" + std::to_string(i), nullptr, [i](engine::Scene) {
                                                 GameObject::Create("Scene" + std::to_string(i) + "Root");
                                             }});
        LoadAndWait(2);
        ASSERT_EQ(active(), 2);
        mg()->WarmUpNextScene();
        if (askEarly) mg()->NextScene();
        world.Frames(3);
        if (!askEarly) mg()->NextScene();
        world.Seconds(0.5);
        EXPECT_EQ(active(), 1);
    }
}

// Dig then Home within the button's shrink: one trip, and no interstitial for the dropped one.
TEST_F(ShellTest, OverlayButtonsTakeOneTripAndTheAdOnlyForIt) {
    mg()->canShowAdd = true;
    LoadAndWait(6);
    world.Seconds(0.6);
    ads.calls.clear();
    mg()->DigButtonClick();
    world.Seconds(0.2);
    mg()->HomeButtonPressed();
    mg()->BackButtonPressed();
    world.Seconds(0.5);
    mg()->HomeButtonPressed();  // the curtain is down: still the dig's trip
    world.Seconds(2.5);
    EXPECT_EQ(active(), 2);
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 0);
    // In the dig, Home works again, once.
    mg()->HomeButtonPressed();
    mg()->HomeButtonPressed();
    world.Seconds(0.7);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(ads.Count("ShowInterstitialAd"), 1);
}

// The left scene stays on screen for 2 s while the new one comes in, is then switched off, and
// goes when the new scene asks; asked again, there is nothing to do.
TEST_F(WarmUpTest, LeftSceneIsDeactivatedTwoSecondsAfterTheSwitchAndUnloadedOnRequest) {
    mg()->WarmUpNextScene();
    mg()->NextScene();
    ASSERT_TRUE(world.RunUntil([] { return active() == 3; }, 1));
    engine::Ref<GameObject> old(SceneManager::GetSceneByBuildIndex(2).GetRootGameObjects().front());
    world.Seconds(1.9);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->activeSelf());
    world.Seconds(0.2);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->activeSelf());
    EXPECT_TRUE(SceneManager::GetSceneByBuildIndex(2).IsValid());
    mg()->UnloadPreviousScene();
    world.Frame();
    EXPECT_FALSE(SceneManager::GetSceneByBuildIndex(2).IsValid());
    mg()->UnloadPreviousScene();  // quiet: the world fails the test on a logged error
    world.Frame();
    EXPECT_EQ(active(), 3);
    EXPECT_TRUE(GameObject::Find("Scene3Root"));
    // The overlay state set for the excavation carries through the chain.
    EXPECT_TRUE(On(mg()->GameCanvas));
    EXPECT_TRUE(On(mg()->HomeButton));
}

// Inside those 2 s the left scene may already have gone: the new scene asked early, or the
// child left for a fresh copy of the same scene. The warm-up then takes nothing else away.
TEST_F(WarmUpTest, LeftSceneGoneEarlyLeavesWhatFollowsAlone) {
    for (const bool freshDig : {false, true}) {
        SCOPED_TRACE(freshDig ? "a fresh dig loaded in the 2 s" : "the new scene unloads the old one at once");
        LoadAndWait(2);
        mg()->WarmUpNextScene();
        mg()->NextScene();
        ASSERT_TRUE(world.RunUntil([] { return active() == 3; }, 1));
        if (freshDig)
            LoadAndWait(2);
        else
            mg()->UnloadPreviousScene();
        world.Seconds(2.5);
        const int expected = freshDig ? 2 : 3;
        EXPECT_EQ(active(), expected);
        const auto roots = SceneManager::GetActiveScene().GetRootGameObjects();
        ASSERT_FALSE(roots.empty());
        for (GameObject* root : roots) EXPECT_TRUE(root->activeSelf()) << root->name();
    }
}

// --- Random choice ---------------------------------------------------------------------------

class SpeciesChoiceTest : public ShellTest {
protected:
    testing_support::TempDir content;
    void UseSpecies(int count) {
        std::filesystem::create_directories(content / "species");
        for (int i = 0; i < count; ++i) {
            std::ofstream(content / ("species/0" + std::to_string(i) + ".json"))
                << R"({"ID":)" << i << R"(,"Name":"S)" << i << R"(","Diet":"Meat"})";
        }
        engine::Resources::SetContentRoot(content.path());
    }
    int PickPosition() {
        mg()->LoadDinoData();
        return mg()->_dinoData ? mg()->_dinoData->ID : -1;
    }
    void Restart() {
        PlayerPrefs::Save();
        PlayerPrefs::Close();
        PlayerPrefs::Open(world.userDir() + "/prefs.bin");
    }
};

TEST_F(SpeciesChoiceTest, TwoSpeciesAlternateAlsoAcrossARestart) {
    UseSpecies(2);
    int prev = PickPosition();
    for (int round = 0; round < 6; ++round) {
        if (round == 3) Restart();
        int next = PickPosition();
        EXPECT_NE(next, prev) << "round " << round;
        EXPECT_EQ(PlayerPrefs::GetInt("LastDino", -1), next);
        prev = next;
    }
}

TEST_F(SpeciesChoiceTest, NeverRepeatsTheStoredLastPick) {
    UseSpecies(3);
    for (int seed = 1; seed <= 30; ++seed) {
        engine::Random::InitState(static_cast<std::uint64_t>(seed));
        PlayerPrefs::SetInt("LastDino", 1);
        EXPECT_NE(PickPosition(), 1);
    }
}

TEST_F(SpeciesChoiceTest, SingleSpeciesIsPickedInsteadOfLoopingForEver) {
    UseSpecies(1);
    PlayerPrefs::SetInt("LastDino", 0);
    EXPECT_EQ(PickPosition(), 0);
}

TEST_F(SpeciesChoiceTest, ExplicitSpeciesLeavesLastDinoUntouched) {
    world.ExpectError("could not be opened");  // this content folder has no curtain art
    UseSpecies(2);
    PlayerPrefs::SetInt("LastDino", 1);
    const SO_Dinosaur* second = SO_Dinosaur::LoadAll()[1];
    mg()->StartGame(second);
    EXPECT_EQ(mg()->_dinoData, second);
    EXPECT_EQ(PlayerPrefs::GetInt("LastDino", -1), 1);
}

}  // namespace
}  // namespace shell_test
