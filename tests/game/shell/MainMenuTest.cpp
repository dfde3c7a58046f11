/*
 * Checks that the menu's start button picks its destination from the saved collection. The fixture
 * puts a recording analytics sink under the shell world, then adds the menu to the loaded scene.
 * One test runs both cases through StartGame and compares the tap event, log, curtain and final
 * scene.
 */
#include "game/shell/MainMenu.h"

#include "game/analytics/FirebaseManager.h"
#include "services/analytics/AnalyticsServices.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/game/RecordingAnalytics.h"

namespace shell_test {
namespace {

class MainMenuTest : public ShellTest {
protected:
    std::shared_ptr<testing_support::RecordingAnalytics> analytics;
    MainMenu* menu = nullptr;
    void SetUp() override {
        // The recorder goes in before the base SetUp loads scene 1, so it is already in place
        // while the shell starts.
        analytics = testing_support::RecordingAnalytics::Install();
        ShellTest::SetUp();
        mg()->gameObject()->AddComponent<FirebaseManager>();
        menu = GameObject::Create("Menu")->AddComponent<MainMenu>();
        world.Frame();
    }
    void TearDown() override {
        ShellTest::TearDown();
        services::AnalyticsServices::Reset();
    }
};

TEST_F(MainMenuTest, PlayLeadsANewPlayerToTheDigAndAReturningOneToTheMuseum) {
    struct Case {
        bool saved;
        const char* buttonName;
        int scene;
        bool curtainDig, curtainMuseum;
    };
    // An empty first habitat gives "excavation_btn", the dig curtain and scene 2; one Dino in it
    // gives "play_btn", the museum curtain and scene 6.
    for (const Case c : {Case{false, "excavation_btn", 2, true, false}, Case{true, "play_btn", 6, false, true}}) {
        SCOPED_TRACE(c.buttonName);
        LoadAndWait(1);
        menu = GameObject::Create("Menu")->AddComponent<MainMenu>();
        mg()->playerData->_dinoHabitats[0].dinos.clear();
        if (c.saved) mg()->playerData->_dinoHabitats[0].dinos.push_back(Dino{});
        // Drops events from the reload, so the count of one below belongs to StartGame alone.
        analytics->events.clear();
        engine::LogCapture log;

        menu->StartGame();
        ASSERT_EQ(analytics->events.size(), 1u);
        EXPECT_EQ(analytics->events[0].name, "button_tap");
        EXPECT_EQ(analytics->events[0].parameters,
                  (std::vector<services::Parameter>{{"button_name", c.buttonName}, {"button_screen_name", "home_screen"}}));
        EXPECT_EQ(log.Contains("startgame"), !c.saved);
        EXPECT_EQ(On(mg()->TransitionToDigCanvas), c.curtainDig);
        EXPECT_EQ(On(mg()->TransitionToMuseumCanvas), c.curtainMuseum);
        // The curtain is checked right after the call, the scene only after 2.1 simulated seconds.
        world.Seconds(2.1);
        EXPECT_EQ(active(), c.scene);
    }
}

}  // namespace
}  // namespace shell_test
