/*
 * Follows events through the manager from the call to the log. LogEvent and FirebaseEvent queue
 * until the dependency check succeeds and are then flushed in call order, whereas the
 * multi-parameter and button-tap calls are dropped if they come too early. Other tests cover a
 * second manager, a check that fails, and the recording service that scene tests use in place of
 * the file log. Most of them call before readiness, pump until `isFirebaseReady_`, then compare
 * the log with the queue.
 */
#include "game/analytics/FirebaseManager.h"

#include <gtest/gtest.h>

#include "tests/game/analytics/AnalyticsTestWorld.h"
#include "tests/support/game/RecordingAnalytics.h"

using namespace analytics_test;
using nlohmann::json;
using services::Parameter;

namespace {
FirebaseManager* AddManager(const std::string& objectName = "Analytics") {
    return engine::GameObject::Create(objectName)->AddComponent<FirebaseManager>();
}
}  // namespace

// Mixes the different call forms in one queue, so an event that lost its parameters or its place
// while waiting would show up in the comparison.
TEST(FirebaseManager, EventsLoggedBeforeReadinessArriveAfterItWholeAndInOrder) {
    AnalyticsTestWorld t;
    FirebaseManager* fm = AddManager();
    int initialized = 0;
    // Added after the world is built, since its constructor empties this static event.
    FirebaseManager::OnFirebaseInitialized.Add([&] { ++initialized; });

    fm->LogEvent("minigame_play", {{"minigame_name", "excavation"}, {"dinosaurs_name", "Rex"}});
    fm->FirebaseEvent("three_text", "button_name", "play_btn");
    fm->LogEvent("one_text", "screen", "home_screen");
    fm->LogEvent("minigame_leave", {{"minigame_name", "excavation"}, {"dinosaurs_name", "Rex"},
                                    {"time_until_leave", 12.0}});
    EXPECT_EQ(fm->eventList.size(), 4u);
    EXPECT_FALSE(fm->IsFireBaseReady());
    // Nothing may reach the log while the four events are still waiting in the queue.
    EXPECT_TRUE(t.Events().empty());

    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));
    // Logged with the queue already flushed, so it has to come last in the file.
    fm->LogEvent("after_ready", "k", "v");

    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(fm->eventList.empty());
    EXPECT_EQ(t.EventNames(),
              (std::vector<std::string>{"minigame_play", "three_text", "one_text", "minigame_leave", "after_ready"}));
    auto events = t.Events();
    EXPECT_EQ(events[0]["params"], json::parse(R"([{"name":"minigame_name","type":"string","value":"excavation"},
                                                   {"name":"dinosaurs_name","type":"string","value":"Rex"}])"));
    EXPECT_EQ(events[1]["params"], json::parse(R"([{"name":"button_name","type":"string","value":"play_btn"}])"));
    EXPECT_EQ(events[2]["params"], json::parse(R"([{"name":"screen","type":"string","value":"home_screen"}])"));
    // The play time goes out as a number, not as text.
    EXPECT_EQ(events[3]["params"][2], json::parse(R"({"name":"time_until_leave","type":"double","value":12.0})"));
    // Checked separately because the JSON library treats 12 and 12.0 as equal, so the comparison
    // above would not notice an integer.
    EXPECT_TRUE(events[3]["params"][2]["value"].is_number_float());

    t.Frames(5);
    EXPECT_EQ(initialized, 1) << "raised once";
}

// Tries zero to five pairs once the manager is ready. One, two and three are sent; none, four and
// five send nothing at all, so a longer list is not cut down to its first three.
TEST(FirebaseManager, MultiParamSendsOnlyOneToThreePairs) {
    AnalyticsTestWorld t;
    FirebaseManager* fm = AddManager();
    fm->FirebaseEventMultiParam("early", {{"a", "1"}});  // not ready: dropped, not queued
    EXPECT_TRUE(fm->eventList.empty());
    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs four{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
    struct Case { Pairs pairs; bool sent; };
    // The iterator ranges take the first one, two and three pairs of `four`. The last case is five
    // copies of the same pair.
    for (const Case& c : {Case{{}, false}, Case{{four.begin(), four.begin() + 1}, true},
                          Case{{four.begin(), four.begin() + 2}, true}, Case{{four.begin(), four.begin() + 3}, true},
                          Case{four, false}, Case{Pairs(5, {"e", "5"}), false}}) {
        SCOPED_TRACE(std::to_string(c.pairs.size()) + " pairs");
        // The log keeps growing through the loop, so each case is measured against the count just
        // before its own call.
        const std::size_t before = t.Events().size();
        fm->FirebaseEventMultiParam("multi", c.pairs);
        auto events = t.Events();
        ASSERT_EQ(events.size(), before + (c.sent ? 1 : 0));
        if (!c.sent) continue;
        // An assertion, since the loop below indexes the logged parameters by the positions of the
        // pairs that were sent.
        ASSERT_EQ(events.back()["params"].size(), c.pairs.size());
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(events.back()["params"][i]["name"], c.pairs[i].first);
            EXPECT_EQ(events.back()["params"][i]["value"], c.pairs[i].second);
        }
    }
}

TEST(FirebaseManager, ButtonTapEventIsDroppedBeforeReadinessAndLoggedWithItsLineAfter) {
    AnalyticsTestWorld t;
    FirebaseManager* fm = AddManager();
    // Opened before the early tap, so that a line wrongly written for it would be caught.
    engine::LogCapture log;
    fm->FirebaseButtonTapEvent("early_btn", "home_screen");
    EXPECT_TRUE(fm->eventList.empty());
    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));
    EXPECT_TRUE(t.Events().empty()) << "the early tap must not be sent later";
    EXPECT_FALSE(log.Contains("early_btn"));

    fm->FirebaseButtonTapEvent("rate_btn", "home_screen");
    auto events = t.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "button_tap");
    EXPECT_EQ(events[0]["params"], json::parse(R"([{"name":"button_name","type":"string","value":"rate_btn"},
                                                   {"name":"button_screen_name","type":"string","value":"home_screen"}])"));
    // One line in total, which covers the dropped tap as well as the one that was sent.
    ASSERT_EQ(log.Count("FIREBASE_EVENT"), 1);
    EXPECT_TRUE(log.Contains("FIREBASE_EVENT button_tap // button_name: rate_btn, button_screen_name: home_screen"));
}

// The first manager stays the shared instance and a later one removes its own component during
// AddComponent. The other component on the copy shows that the rest of the object is left alone.
TEST(FirebaseManager, ASecondManagerRemovesOnlyItsComponentAndTheFirstKeepsItsQueue) {
    AnalyticsTestWorld t;
    FirebaseManager* first = AddManager("Persistent");
    first->LogEvent("queued_first", "k", "v");

    // Held through a Ref rather than a raw pointer, so that the check below can ask whether the
    // object still exists.
    engine::Ref<engine::GameObject> copy = engine::GameObject::Create("Persistent (copy)");
    copy->AddComponent<analytics_test::FakeButton>();
    copy->AddComponent<FirebaseManager>();
    ASSERT_TRUE(copy) << "only the component goes, not its object";
    EXPECT_EQ(copy->GetComponent<FirebaseManager>(), nullptr);
    EXPECT_NE(copy->GetComponent<analytics_test::FakeButton>(), nullptr);
    EXPECT_EQ(FirebaseManager::Instance.get(), first);
    ASSERT_EQ(first->eventList.size(), 1u);

    ASSERT_TRUE(t.PumpUntil([&] { return first->isFirebaseReady_; }));
    // The event queued before the copy appeared is delivered once, by the manager that took it.
    EXPECT_EQ(t.EventNames(), std::vector<std::string>{"queued_first"});
}

// With the services disabled the check ends in an error, and the manager then never becomes ready.
// Events are still accepted, both before and after the failure, but they stay in the queue.
TEST(FirebaseManager, FailedDependencyCheckKeepsEverythingQueuedForGood) {
    AnalyticsTestWorld t("", /*enabled=*/false);
    t.world.ExpectError("Could not resolve all Firebase dependencies");
    engine::LogCapture log;
    FirebaseManager* fm = AddManager();
    bool initialized = false;
    FirebaseManager::OnFirebaseInitialized.Add([&] { initialized = true; });
    fm->LogEvent("before", "k", "v");

    ASSERT_TRUE(t.PumpUntil([&] { return log.Contains("Could not resolve all Firebase dependencies: "); }));
    EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableDisabled"));
    fm->LogEvent("after", {{"n", 1}});
    fm->FirebaseEvent("after_three", "k", "v");
    // Gives a late flush or a repeated check time to show itself before the state is examined.
    t.Frames(30);

    EXPECT_FALSE(initialized);
    EXPECT_FALSE(fm->IsFireBaseReady());
    // The event from before the failure plus the two from after it.
    EXPECT_EQ(fm->eventList.size(), 3u);
    EXPECT_TRUE(t.Events().empty());
}

TEST(RecordingAnalytics, SeesWhatTheManagerSendsForSceneTests) {
    testing_support::TestWorld world;
    // Takes the place of the file-writing service, so this test uses a plain TestWorld and reads
    // the events from memory.
    auto analytics = testing_support::RecordingAnalytics::Install();
    FirebaseManager* fm = AddManager();
    fm->LogEvent("minigame_play", {{"minigame_name", "feed"}, {"dinosaurs_name", "Rex"}});
    // Two frames are enough here because the test expects the recording service to make the
    // manager ready without any outside wait.
    world.Frames(2);
    ASSERT_TRUE(fm->isFirebaseReady_);
    ASSERT_EQ(analytics->Named("minigame_play").size(), 1u);
    EXPECT_EQ(analytics->events[0].parameters,
              (std::vector<Parameter>{{"minigame_name", "feed"}, {"dinosaurs_name", "Rex"}}));
    // A plain TestWorld does not release the analytics services as AnalyticsTestWorld does, so the
    // test has to do it.
    services::AnalyticsServices::Reset();
}
