// The notification hub: the first live one is the instance, and a new one takes over when it goes.
#include "tests/game/shell/ShellFixture.h"

namespace shell_test {
namespace {

TEST_F(ShellTest, HubOfADestroyedRootIsReplacedByTheNextOne) {
    engine::DestroyImmediate(mg()->gameObject());
    EXPECT_FALSE(EventsManager::Instance);
    LoadAndWait(1);
    EXPECT_TRUE(EventsManager::Instance);
    EXPECT_TRUE(MainGame::Instance);
}

}  // namespace
}  // namespace shell_test
