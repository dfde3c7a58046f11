// One persistent root: a copy arriving with a later menu load removes itself.
#include "tests/game/shell/ShellFixture.h"

namespace shell_test {
namespace {

TEST_F(ShellTest, ReturningToTheMenuRemovesTheSecondRootAndTheFirstKeepsWorking) {
    MainGame* first = mg();
    EventsManager* hub = EventsManager::Instance.get();
    ASSERT_TRUE(first && hub);
    EXPECT_EQ(first->gameObject()->sceneData(), engine::SceneManager::persistentScene().data());

    int raised = 0;
    hub->PieceDone.Add([&] { ++raised; });
    LoadAndWait(6);
    LoadAndWait(1);

    int roots = 0;
    for (GameObject* g : GameObject::AllObjects(true)) roots += g->name() == "GameRoot";
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(mg(), first);
    EXPECT_EQ(EventsManager::Instance.get(), hub);
    EXPECT_EQ(DDOL::current.get(), first->GetComponent<DDOL>());
    hub->PieceDone.Raise();
    EXPECT_EQ(raised, 1);

    // The surviving controller still runs the menu's set-up and starts games.
    EXPECT_FALSE(On(first->GameCanvas));
    first->StartGame();
    world.Seconds(2.1);
    EXPECT_EQ(active(), 2);
}

}  // namespace
}  // namespace shell_test
