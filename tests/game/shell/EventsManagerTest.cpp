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

TEST_F(ShellTest, ListenersComeOffWithTheirComponentAndAHubGoneFirstIsLeftAlone) {
    struct Ear : engine::Component {
        int heard = 0;
        bool listening = false;
        void OnEnable() override {
            listening = EventsManager::Listen(subscriptions, &EventsManager::PieceDone, [this] { ++heard; });
        }
    };
    EventsManager* hub = EventsManager::Instance.get();
    ASSERT_NE(hub, nullptr);
    Ear* ear = GameObject::Create("Ear")->AddComponent<Ear>();
    ASSERT_TRUE(ear->listening);
    hub->PieceDone.Raise();
    ear->SetEnabled(false);
    hub->PieceDone.Raise();
    EXPECT_EQ(ear->heard, 1);
    EXPECT_FALSE(hub->PieceDone.HasHandlers());

    ear->SetEnabled(true);
    engine::DestroyImmediate(mg()->gameObject());  // the hub goes before the listener
    ear->SetEnabled(false);                        // nothing to remove from, nothing touched
    ear->SetEnabled(true);
    EXPECT_FALSE(ear->listening);                  // no hub: nothing added
}

}  // namespace
}  // namespace shell_test
