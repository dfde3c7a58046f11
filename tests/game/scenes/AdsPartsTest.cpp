// The ads manager's seams to the game: remote readiness from the analytics component, and the
// device-health events sent through it.
#include "game/scenes/AdsParts.h"

#include "ads/manager/AdsManager.h"
#include "tests/game/analytics/AnalyticsTestWorld.h"

using namespace analytics_test;

namespace {

// The game installs its hooks in the static host, and the manager calls them. The test swaps only
// the device queries for its own and reads what arrives as analytics events.
TEST(AdsParts, LowMemoryAndStallReportsOfTheManagerBecomeTheGamesEvents) {
    AnalyticsTestWorld t;
    RegisterAdsParts();
    EXPECT_FALSE(Quorvel::AdsManager::host.isRemoteReady()) << "no analytics component yet";
    auto* fm = engine::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
    ASSERT_TRUE(t.PumpUntil([&] { return fm->isFirebaseReady_; }));
    fm->isRemoteReady_ = true;
    EXPECT_TRUE(Quorvel::AdsManager::host.isRemoteReady());

    int memoryMB = 0;
    Quorvel::AdsManager::host.systemMemorySize = [&] { return memoryMB; };
    Quorvel::AdsManager::host.deviceModel = [] { return std::string("Desktop PC"); };
    // The size is reported in whole gigabytes, with ties going to the even number: 3584 / 1024 is
    // 3.5 and gives 4, 2560 / 1024 is 2.5 and gives 2, 3000 / 1024 is about 2.93 and gives 3.
    for (int mb : {3584, 2560, 3000}) {
        memoryMB = mb;
        engine::GameObject* g = engine::GameObject::Create("AdsManager");
        auto* ads = g->AddComponent<Quorvel::AdsManager>();
        ads->SetEnabled(false);  // only its low-memory handler is wanted here
        ads->ForceLowMemoryEvent();
        // The repeat must add no event: three managers and one ANR make exactly four.
        ads->ForceLowMemoryEvent();
        engine::DestroyImmediate(g);
    }
    Quorvel::AdsManager::host.sendAnr(4);
    auto events = t.Events();
    ASSERT_EQ(events.size(), 4u);
    const char* expected[] = {"4", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["name"], "low_memory");
        EXPECT_EQ(events[i]["params"][0]["value"], expected[i]);
        EXPECT_EQ(events[i]["params"][1]["value"], "Desktop PC");
        EXPECT_EQ(events[i]["params"][2]["value"], "none");
    }
    EXPECT_EQ(events[3]["name"], "ANR");
    EXPECT_EQ(events[3]["params"][0]["value"], "4");
    // The host is static and its memory query refers to a local of this test.
    Quorvel::AdsManager::host = {};
}

}  // namespace
