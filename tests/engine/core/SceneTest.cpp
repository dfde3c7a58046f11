// Scene loading: single and additive modes, held-back activation, persistent objects.
#include <gtest/gtest.h>

#include <mutex>

#include <atomic>
#include <thread>

#include "tests/support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Registers scenes 0 to 2 afresh for each test. Each one builds a single object, "root" plus its
// index, so finding that object tells whether the scene is loaded. The build settings are static,
// so they are cleared on both sides of a test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSettings::Clear();
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value because the build callback runs long after the loop
            // has ended. The null is the worker's prepare step, which these scenes do without.
            BuildSettings::Register({i, "Scene" + std::to_string(i), nullptr, [i](Scene) {
                                         GameObject::Create("root" + std::to_string(i));
                                     }});
        }
    }
    void TearDown() override { BuildSettings::Clear(); }
    TestWorld world;
};

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsPersistentObjects) {
    SceneManager::LoadSceneAsync(0);
    world.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scene0");
    GameObject* keep = GameObject::Create("keeper");
    DontDestroyOnLoad(keep);
    // The raw pointer cannot tell whether its object still lives; the Ref turns false once the
    // object is destroyed.
    Ref<GameObject> keepRef(keep);
    auto op = SceneManager::LoadSceneAsync(1);
    world.Frame();
    EXPECT_TRUE(op->isDone());
    // The persistent scene that now holds the keeper is not part of this count.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    EXPECT_EQ(GameObject::Find("root0"), nullptr);
    EXPECT_NE(GameObject::Find("root1"), nullptr);
    EXPECT_TRUE(keepRef);
    EXPECT_EQ(keep->scene(), SceneManager::persistentScene());
}

TEST_F(SceneTest, HeldBackActivationStopsAtNinetyPercent) {
    SceneManager::LoadSceneAsync(0);
    world.Frame();
    // The handler writes to this local list, so it must be removed before the test returns.
    std::vector<std::string> loaded;
    auto token = SceneManager::sceneLoaded.Add([&](Scene s, LoadSceneMode m) {
        // Fires after activation: the scene's objects exist already.
        loaded.push_back(s.name() + (m == LoadSceneMode::Additive ? "+" : "") +
                         (GameObject::Find("root2") ? " built" : " empty"));
    });
    auto op = SceneManager::LoadSceneAsync(2, LoadSceneMode::Additive);
    // Has to come before the next frame, in which the load would otherwise finish.
    op->SetAllowSceneActivation(false);
    world.Frames(5);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(GameObject::Find("root2"), nullptr);
    op->SetAllowSceneActivation(true);
    world.Frame();
    EXPECT_TRUE(op->isDone());
    // The single entry shows that the event fired once, in additive mode ("+"), with root2 already
    // built.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Scene2+ built"}));
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0) << "additive loads do not change the active scene";
    SceneManager::sceneLoaded.Remove(token);

    // Scene 0 is the active scene here; unloading it leaves only Scene2, which was added to it.
    SceneManager::UnloadSceneAsync(0);
    world.Frame();
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::Find("root0"), nullptr);
}

TEST_F(SceneTest, WorkerPreparationRunsBeforeTheBuild) {
    // Atomic because the worker writes it and the main thread reads it. The plain bool next to it
    // is touched on the main thread only.
    std::atomic<bool> prepared{false};
    bool sawPrepared = false;
    BuildSettings::Register({5, "Prepared", [&] { prepared = true; }, [&](Scene) { sawPrepared = prepared.load(); }});
    SceneManager::LoadSceneAsync("Prepared");
    world.Frame();
    EXPECT_TRUE(sawPrepared);
}

// What only the main thread may read is read there, once per prepare, before the worker starts.
TEST_F(SceneTest, TheStepBeforeThePrepareRunsOnTheMainThreadFirst) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::string> steps;
    std::mutex stepsMutex;
    // Notes come from both threads, so the list is locked for each one; the suffix records which
    // thread made the call.
    auto note = [&](const std::string& s) {
        std::lock_guard lock(stepsMutex);
        steps.push_back(s + (std::this_thread::get_id() == main ? " on main" : " on worker"));
    };
    // The last callback is the plan step: although it stands after the build in the list, it runs
    // first.
    BuildSettings::Register({5, "Planned", [&] { note("prepare"); }, [&](Scene) { note("build"); }, [&] { note("plan"); }});
    SceneManager::LoadSceneAsync(5);
    world.Frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"plan on main", "prepare on worker", "build on main"}));
    steps.clear();
    SceneManager::PrepareSceneAsync(5);   // ahead of the load: planned then, not again at the load
    world.Frame();
    SceneManager::LoadSceneAsync(5);
    world.Frame();
    // A second plan or prepare at the load would add an entry and fail this comparison.
    EXPECT_EQ(steps, (std::vector<std::string>{"plan on main", "prepare on worker", "build on main"}));
}

TEST_F(SceneTest, PreparingAheadRunsThePrepareOnceAndTheLoadOnlyBuilds) {
    std::atomic<int> prepares{0};
    std::atomic<bool> release{false};
    int builds = 0;
    // The prepare spins until the test releases it, so it is certain to be unfinished during the
    // three frames below. A second start would show in the counter.
    BuildSettings::Register({5, "Ahead", [&] {
                                 ++prepares;
                                 while (!release.load()) std::this_thread::yield();
                             },
                             [&](Scene) { ++builds; }});
    SceneManager::PrepareSceneAsync(5);
    SceneManager::PrepareSceneAsync(5);   // already under way: not started twice
    SceneManager::PrepareSceneAsync(42);  // unknown: nothing
    world.Frames(3);
    EXPECT_EQ(builds, 0) << "preparing is not loading";
    // Has to be set before the frame that loads the scene: that frame waits for the worker, which
    // would otherwise spin forever.
    release = true;
    auto op = SceneManager::LoadSceneAsync(5);
    world.Frame();   // tests load deterministically: the frame waits for the worker
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(prepares.load(), 1);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Ahead");
}

TEST_F(SceneTest, UnknownSceneLogsAndChangesNothing) {
    world.ExpectError("has not been added to the build settings");
    SceneManager::LoadSceneAsync(0);
    world.Frame();
    // Opened after the good load, so it counts only the two refusals, one by index and one by
    // name.
    LogCapture log;
    // An unknown scene gives a null operation, which a caller has to check before using it.
    EXPECT_EQ(SceneManager::LoadSceneAsync(42), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    world.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scene0");
    EXPECT_EQ(log.Count("build settings"), 2);
}

TEST_F(SceneTest, RoutineAwaitsAnAsyncOperation) {
    struct Loader : Component {
        bool done = false;
        Routine Run() {
            auto op = SceneManager::LoadSceneAsync(1, LoadSceneMode::Additive);
            co_await op;
            done = true;
        }
    };
    SceneManager::LoadSceneAsync(0);
    world.Frame();
    GameObject* g = GameObject::Create("loader");
    // Moves the loader out of Scene0, so its routine does not depend on that scene staying loaded.
    DontDestroyOnLoad(g);
    auto* l = g->AddComponent<Loader>();
    l->StartCoroutine(l->Run());
    // Leaves one frame for the load to finish and one for the routine to notice it.
    world.Frames(2);
    EXPECT_TRUE(l->done);
}

}  // namespace
