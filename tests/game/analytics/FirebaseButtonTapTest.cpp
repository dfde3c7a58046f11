#include "game/analytics/FirebaseButtonTap.h"

#include <gtest/gtest.h>

#include "game/analytics/FirebaseManager.h"
#include "tests/game/analytics/AnalyticsTestWorld.h"

using namespace analytics_test;
using nlohmann::json;

namespace {
FirebaseManager* AddManager(const std::string& objectName = "Analytics") {
    return engine::GameObject::Create(objectName)->AddComponent<FirebaseManager>();
}
}  // namespace

TEST(FirebaseButtonTap, LogsItsSceneSetEventOnEveryClick) {
    AnalyticsTestWorld t;
    FirebaseManager* fm = AddManager();
    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));

    // The inner lambda captures by value, so the template holds its own copies of the name and
    // parameters.
    auto makeButton = [](const std::string& name, std::string eventName,
                         std::vector<FirebaseButtonTap::FirebaseParameter> params) {
        engine::Template tpl{name, [=](engine::GameObject& root) {
            root.AddComponent<analytics_test::FakeButton>();
            auto* tap = root.AddComponent<FirebaseButtonTap>();
            tap->eventName = eventName;
            tap->parameters = params;
        }};
        return engine::GameObject::Instantiate(tpl);
    };
    engine::GameObject* parents = makeButton("ParentsButton", "parents_open",
                                             {{"button_name", "parents_btn"}, {"button_screen_name", "home_screen"}});
    engine::GameObject* bare = makeButton("BareButton", "bare_tap", {});

    parents->GetComponent<analytics_test::FakeButton>()->onClick.Raise();
    parents->GetComponent<analytics_test::FakeButton>()->onClick.Raise();
    bare->GetComponent<analytics_test::FakeButton>()->onClick.Raise();

    // No frame is pumped between the clicks and this read, so logging has to be finished by the
    // time Raise returns.
    auto events = t.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["name"], "parents_open");
    EXPECT_EQ(events[0]["params"], json::parse(R"([{"name":"button_name","type":"string","value":"parents_btn"},
                                                   {"name":"button_screen_name","type":"string","value":"home_screen"}])"));
    // A repeated click sends the same event again; nothing is merged or used up by the first one.
    EXPECT_EQ(events[1], events[0]);
    EXPECT_EQ(events[2]["name"], "bare_tap");
    // Without parameters the event still carries an empty array, not a missing or null field.
    EXPECT_EQ(events[2]["params"], json::array());

    // A destroyed tap component leaves the button's click harmless.
    engine::DestroyImmediate(parents->GetComponent<FirebaseButtonTap>());
    // The button itself is still alive here, so its event can be raised; the count staying at
    // three shows the tap no longer answers.
    parents->GetComponent<analytics_test::FakeButton>()->onClick.Raise();
    EXPECT_EQ(t.Events().size(), 3u);
}
