/*
 * Tests how the splash hands over to the menu: the switch needs both the minimum time to pass and
 * the load to finish. Scene 0 creates the splash, and scene 1 has a loading step that a test can
 * hold back through a shared flag.
 */
#include "game/shell/Splash_Lumidore.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/TestWorld.h"

namespace {

using engine::GameObject;
using engine::SceneManager;

class SplashTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // Atomic because the loading step may poll it from another thread while the test writes it.
    std::atomic<bool> menuReady{true};
    Splash_Lumidore* splash = nullptr;
    engine::LogCapture log;

    void SetUp() override {
        // A splash left at its default name tries to load that placeholder scene.
        world.ExpectError("'NOMBRE_ESCENA' couldn't be loaded");
        engine::BuildSettings::Clear();
        engine::BuildSettings::Register({0, "Splash", nullptr, [this](engine::Scene) {
                                             // Left at its default name: the tests start the load themselves.
                                             splash = GameObject::Create("Splash")->AddComponent<Splash_Lumidore>();
                                         }});
        engine::BuildSettings::Register({1, "Menu", [this] {
                                             while (!menuReady.load()) std::this_thread::yield();
                                         },
                                         nullptr});
        SceneManager::LoadSceneAsync(0);
        world.Frame();
    }
    void TearDown() override {
        // Frees a loading step still spinning on the flag if a test ended early.
        menuReady = true;
        engine::BuildSettings::Clear();
    }
    static int active() { return SceneManager::GetActiveScene().buildIndex(); }
};

TEST_F(SplashTest, MenuWaitsForTheJingle) {
    splash->LoadScene("Menu", 2.5f);
    // 2.4 s falls short of the 2.5 s minimum; another 0.2 s makes 2.6 s and passes it.
    world.Seconds(2.4);
    EXPECT_EQ(active(), 0);
    world.Seconds(0.2);
    EXPECT_EQ(active(), 1);
}

TEST_F(SplashTest, ShortJingleActivatesTheMenuAsSoonAsItIsReady) {
    // The load has to run beside the test here, since its step spins until the test itself sets
    // the flag.
    SceneManager::SetDeterministicLoads(false);
    menuReady = false;
    splash->LoadScene("Menu", 0.1f);
    world.Seconds(1);
    EXPECT_EQ(active(), 0);
    menuReady = true;
    // Background loading takes real time, so each pass sleeps 1 ms before its frame; the 2000-pass
    // cap makes a stuck load fail instead of hanging.
    for (int i = 0; i < 2000 && active() != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.Frame();
    }
    EXPECT_EQ(active(), 1);
    SceneManager::SetDeterministicLoads(true);
}

TEST_F(SplashTest, UnknownSceneNameLeavesTheSplashUp) {
    world.Seconds(1);
    EXPECT_EQ(active(), 0);
    EXPECT_TRUE(log.Contains("NOMBRE_ESCENA"));
}

}  // namespace
