/*
 * Checks that the engine's global-looking state belongs to a context. A context becomes the
 * current one when it is constructed and hands back to the enclosing one when it is destroyed, so
 * the tests work by opening and closing scopes. FillCurrent dirties the state and ExpectEmpty
 * looks for each of those traces, which means the two must be changed together. Further tests
 * cover what happens during teardown, to objects and to queued work, and the defaults of screen,
 * layers, preferences, input, time and tweens.
 */
#include "engine/core/Context.h"

#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/SortingLayers.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/Tween.h"

namespace {

// A type the engine knows nothing of: Get makes one for the context on first use, so a fresh
// context must show 0 and not the 7 left in another.
struct Counter {
    int value = 0;
};

// Leaves one of everything a context owns behind in the current context.
void FillCurrent() {
    engine::GameObject::Create("Leftover");
    engine::Resources::RegisterTemplate({"Leftover", [](engine::GameObject&) {}});
    engine::BuildSettings::Register({5, "Leftover", nullptr, nullptr});
    engine::Engine::AddFrameHook(engine::FrameStage::Draw, [] {});
    engine::SceneManager::sceneLoaded.Add([](engine::Scene, engine::LoadSceneMode) {});
    // Left undrained on purpose: if it leaked into the next context, Drain there would return 1.
    engine::MainThread::Post([] {});
    engine::Random::InitState(99);
    engine::Engine::RequestQuit();
    engine::Context::Current().Get<Counter>().value = 7;
}

void ExpectEmpty() {
    EXPECT_EQ(engine::World::Get().objectCount(), 0u);
    EXPECT_EQ(engine::Resources::LoadTemplate("Leftover"), nullptr);
    EXPECT_EQ(engine::BuildSettings::sceneCountInBuildSettings(), 0);
    EXPECT_FALSE(engine::SceneManager::sceneLoaded.HasHandlers());
    EXPECT_EQ(engine::MainThread::Drain(), 0);
    EXPECT_EQ(engine::Random::seed(), 0u);
    EXPECT_FALSE(engine::Engine::quitRequested());
    EXPECT_EQ(engine::Context::Current().Get<Counter>().value, 0);
}

}  // namespace

TEST(Context, AFreshContextSeesNothingOfAnEarlierOneAndTheOuterOneComesBack) {
    engine::Context outer;
    engine::GameObject::Create("Outer");
    // The first pass shows that the outer object is hidden, the later two that nothing is left
    // from the inner context before.
    for (int i = 0; i < 3; ++i) {
        engine::Context inner;
        EXPECT_EQ(&engine::Context::Current(), &inner);
        ExpectEmpty();
        FillCurrent();
    }
    EXPECT_EQ(&engine::Context::Current(), &outer);
    EXPECT_EQ(engine::World::Get().objectCount(), 1u);

    FillCurrent();
    engine::Engine::Reset(std::make_shared<engine::ManualClock>());  // recreated in place
    // Reset renews the contents while the context object, and so its address, stays the same.
    EXPECT_EQ(&engine::Context::Current(), &outer);
    ExpectEmpty();
}

TEST(Context, TearingDownRunsDestroyWhileTheContextIsStillCurrent) {
    // Writes through a pointer to a flag outside the scope, because the component itself is gone
    // by the time the test looks.
    struct Probe : engine::Component {
        bool* sawWorld = nullptr;
        void OnDestroy() override { *sawWorld = engine::SceneManager::persistentScene().IsValid(); }
    };
    bool sawWorld = false;
    {
        engine::Context c;
        engine::GameObject::Create("P")->AddComponent<Probe>()->sawWorld = &sawWorld;
    }
    EXPECT_TRUE(sawWorld);
}

TEST(Context, WorkPostedWhenNoContextIsLeftIsDroppedNotRun) {
    int ran = 0;
    {
        engine::Context c;
        engine::MainThread::Post([&] { ++ran; });
    }
    engine::Context next;
    EXPECT_EQ(engine::MainThread::Drain(), 0);
    EXPECT_EQ(ran, 0);
}

// Every folder's state goes with its context: a fresh one starts from the defaults.
TEST(Context, FolderStateStartsAtItsDefaultsInEachFreshContext) {
    // The first pass changes every setting checked here; the second would see any that survived.
    for (int i = 0; i < 2; ++i) {
        engine::Context c;
        EXPECT_EQ(engine::Screen::width(), 1280);
        EXPECT_EQ(engine::SortingLayers::layers().size(), 1u);
        EXPECT_FALSE(engine::PlayerPrefs::HasKey("left"));
        EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::Space));
        EXPECT_EQ(engine::Time::frameCount(), 0);
        EXPECT_EQ(engine::Tweens::activeCount(), 0);

        engine::Screen::SetSize(800, 600);
        engine::SortingLayers::SetLayers({"Back", "Default", "Front"});
        engine::PlayerPrefs::SetInt("left", 1);
        engine::Input::KeyDown(engine::KeyCode::Space);
        engine::Time::BeginFrame();
        engine::Tweens::Init();
        // Lasts 5 seconds, so it is still active when its context goes away.
        engine::Tweens::MoveLocalY(engine::GameObject::Create("Moving")->transform(), 10, 5.0f);
        EXPECT_EQ(engine::Tweens::activeCount(), 1);
    }
}
