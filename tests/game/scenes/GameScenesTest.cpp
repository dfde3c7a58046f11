#include "game/scenes/GameScenes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Core.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "game/scenes/ShellScenes.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::GameObject;

void CountTree(GameObject* g, const std::string& path, std::map<std::string, int>& out) {
    std::string here = path.empty() ? g->name() : path + "/" + g->name();
    ++out[here];
    for (engine::Transform* c : g->transform()->children()) CountTree(c->gameObject(), here, out);
}

// Every object under the persistent scene by path, and how many there are of each.
std::map<std::string, int> PersistentObjects() {
    std::map<std::string, int> out;
    for (GameObject* g : engine::SceneManager::persistentScene().GetRootGameObjects()) CountTree(g, "", out);
    return out;
}

int CountNamed(const std::string& name) {
    int n = 0;
    for (GameObject* g : engine::World::Get().AllObjects(true)) n += g->name() == name ? 1 : 0;
    return n;
}

}  // namespace

// Registering the game in a fresh engine must not inherit anything from an earlier one: the
// cross-promotion button was once added again by every earlier registration.
TEST(GameScenes, EachFreshEngineBuildsTheMenuWithOneOfEveryPersistentObject) {
    std::map<std::string, int> first;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        testing_support::TestWorld world;
        engine::PlayerPrefs::Open(world.userDir() + "/prefs.bin");
        RegisterGameScenes();
        engine::SceneManager::LoadSceneAsync(0);
        ASSERT_TRUE(world.RunUntil([] { return engine::SceneManager::GetActiveScene().name() == ShellNames::kMenuScene; }, 10));
        world.Frames(3);

        EXPECT_EQ(CountNamed("CrossPromoButton"), 1);
        std::map<std::string, int> objects = PersistentObjects();
        ASSERT_FALSE(objects.empty());
        if (cycle == 0) first = objects;
        else EXPECT_EQ(objects, first);
    }
}
