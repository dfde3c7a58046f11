/*
 * Checks how device trouble is turned into analytics events. One test feeds megabyte counts to the
 * pure text conversion, with no world needed. The other calls the low-memory and stall loggers
 * before and after a manager exists, then reads the world's event log to see what was written.
 */
#include "game/analytics/DeviceHealthEvents.h"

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

TEST(DeviceHealthEvents, MemoryIsWholeGigabytesWithHalvesToEven) {
    struct Case { std::int64_t mb; const char* gb; };
    for (const Case& c : {Case{3072, "3"}, Case{2560, "2"}, Case{3584, "4"}, Case{3000, "3"}, Case{1536, "2"},
                          Case{512, "0"}, Case{5632, "6"}, Case{1024, "1"}, Case{0, "0"}, Case{11776, "12"}})
        EXPECT_EQ(DeviceHealthEvents::MemoryGigabytesText(c.mb), c.gb) << c.mb << " MB";
}

TEST(DeviceHealthEvents, LowMemoryAndStallEventsGoThroughTheManagerWhenThereIsOne) {
    struct Device : IDeviceInfo {
        std::int64_t systemMemoryMegabytes() const override { return 3072; }
        std::string deviceModel() const override { return "Desktop PC"; }
    } device;
    AnalyticsTestWorld t;
    EXPECT_FALSE(DeviceHealthEvents::LogLowMemory(device)) << "no manager: nothing to log through";
    EXPECT_FALSE(DeviceHealthEvents::LogAnr(4));

    FirebaseManager* fm = AddManager();
    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));
    EXPECT_TRUE(DeviceHealthEvents::LogLowMemory(device));
    EXPECT_TRUE(DeviceHealthEvents::LogAnr(4));
    auto events = t.Events();
    // Exactly two also proves that the calls refused earlier were not kept and sent once a manager
    // appeared.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "low_memory");
    EXPECT_EQ(events[0]["params"], json::parse(R"([{"name":"memory","type":"string","value":"3"},
                                                   {"name":"model","type":"string","value":"Desktop PC"},
                                                   {"name":"action","type":"string","value":"none"}])"));
    EXPECT_EQ(events[1]["name"], "ANR");
    // The count is passed as a number but goes out as text.
    EXPECT_EQ(events[1]["params"], json::parse(R"([{"name":"count","type":"string","value":"4"}])"));
}
