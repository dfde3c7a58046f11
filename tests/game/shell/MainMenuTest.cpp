#include "game/shell/MainMenu.h"

#include "game/analytics/FirebaseManager.h"
#include "services/analytics/AnalyticsServices.h"
#include "tests/game/shell/ShellFixture.h"

namespace shell_test {
namespace {

// Records what reaches the analytics service; always ready.
class RecordingAnalytics : public services::IAnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<services::Parameter> parameters;
    };
    std::vector<Event> events;
    void CheckAndFixDependenciesAsync(DependencyCallback done) override { done(services::DependencyStatus::Available); }
    void LogEvent(std::string_view name) override { events.push_back({std::string(name), {}}); }
    void LogEvent(std::string_view name, std::string_view p, std::string_view v) override {
        events.push_back({std::string(name), {{std::string(p), std::string(v)}}});
    }
    void LogEvent(std::string_view name, std::span<const services::Parameter> ps) override {
        events.push_back({std::string(name), {ps.begin(), ps.end()}});
    }
};

class MainMenuTest : public ShellTest {
protected:
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    MainMenu* menu = nullptr;
    void SetUp() override {
        services::AnalyticsServices::Install(analytics);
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
    for (const Case c : {Case{false, "excavation_btn", 2, true, false}, Case{true, "play_btn", 6, false, true}}) {
        SCOPED_TRACE(c.buttonName);
        LoadAndWait(1);
        menu = GameObject::Create("Menu")->AddComponent<MainMenu>();
        mg()->playerData->_dinoHabitats[0].dinos.clear();
        if (c.saved) mg()->playerData->_dinoHabitats[0].dinos.push_back(Dino{});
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
        world.Seconds(2.1);
        EXPECT_EQ(active(), c.scene);
    }
}

}  // namespace
}  // namespace shell_test
