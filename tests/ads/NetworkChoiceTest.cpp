// Region, the network choice with the stall history, the stall reports and low memory.
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// The comparison is exact, so "ru" counts as outside Russia. An empty code leaves the country
// without a value and is logged as UNKNOWN.
TEST_F(AdsFixture, RegionIsRussiaOnlyForUpperCaseRuAndUnknownWithoutACode) {
    struct Case { const char* country; Region region; const char* line; };
    for (const Case& c : {Case{"RU", Region::RUSSIA, "Country: RU, Region: RUSSIA"},
                          Case{"ru", Region::NON_RUSSIA, "Country: ru, Region: NON_RUSSIA"},
                          Case{"", Region::NON_RUSSIA, "Country: UNKNOWN, Region: NON_RUSSIA"}}) {
        SCOPED_TRACE(c.country);
        country = c.country;
        lines.clear();
        AdsManager* m = Make();
        const LocationInfo info = m->GetLocationInfo();
        EXPECT_EQ(info._region, c.region);
        // Looks at the first character: it is zero only for the empty text, which must give no
        // country code.
        EXPECT_EQ(info._countryCode.has_value(), *c.country != 0);
        EXPECT_TRUE(Logged(c.line));
        // Each case needs a manager that detects the region itself, so the old one goes before the
        // country changes.
        engine::DestroyImmediate(m->gameObject());
    }
}

TEST_F(AdsFixture, ForcedRegionIsAppliedAfterTheDetectedOneIsAnnounced) {
    country = "DE";
    std::vector<Region> detected;
    AdsManager::OnRegionDetected.Add([&](Region r) { detected.push_back(r); });
    AdsManager* m = Started([](AdsManager& a) {
        a.m_forceDebugRegion = true;
        a.m_debugRegion = Region::RUSSIA;
    });
    // Only the detected region is announced. Listeners hear NON_RUSSIA for DE, although the choice
    // below follows the forced RUSSIA and lands on LevelPlay.
    EXPECT_EQ(detected, std::vector<Region>{Region::NON_RUSSIA});
    const auto countryLine = std::find(lines.begin(), lines.end(), "Country: DE, Region: NON_RUSSIA");
    const auto forced = std::find(lines.begin(), lines.end(), "FORCED REGION: RUSSIA");
    ASSERT_NE(forced, lines.end());
    EXPECT_LT(countryLine, forced);
    EXPECT_EQ(m->GetSelectedAdNetwork(), AdNetwork::LEVELPLAY);
    // Phases belong to the first network, so a run on the mediation network has none.
    EXPECT_FALSE(m->CurrentAdPhase().has_value());
}

// Action 1 moves the user to LevelPlay and action 2 turns ads off for the run. Other values, here
// 0 and 7, change nothing, so an unknown value from the remote settings keeps ads running.
TEST_F(AdsFixture, StallHistoryActsOnActionWithAnr) {
    struct Case { int action; const char* line; std::optional<AdNetwork> network; };
    for (const Case& c : {Case{1, "User experienced ANRs before, Ads will be served by LevelPlay", AdNetwork::LEVELPLAY},
                          Case{2, "User experienced ANRs before, Ads will be disabled", std::nullopt},
                          Case{0, "User experienced ANRs before, but Ads will continue normally", AdNetwork::ADMOB},
                          Case{7, "User experienced ANRs before, but Ads will continue normally", AdNetwork::ADMOB}}) {
        SCOPED_TRACE(c.action);
        // Removed at the top of the loop because the checks below still need the manager of their
        // own case.
        if (AdsManager::Instance) engine::DestroyImmediate(AdsManager::Instance->gameObject());
        lines.clear();
        // Stored before the manager is made, so it stands for a stall in an earlier run.
        engine::Preferences::SetInt(SystemControlQRV::PP_ANR_AMOUNT, 1);
        remote->values["AdSettings"] = "{\"ActionWithANR\":" + std::to_string(c.action) + "}";
        std::vector<std::optional<AdNetwork>> selected;
        // The handler of the previous case refers to a list that no longer exists, so it must go
        // before the next choice is announced.
        AdsManager::OnAdNetworkSelected.Clear();
        AdsManager::OnAdNetworkSelected.Add([&](std::optional<AdNetwork> n) { selected.push_back(n); });
        AdsManager* m = Make([](AdsManager& a) {
            a.m_detectANR = true;
            a.m_forceDebugRegion = true;  // ignored when the stall history decides
            a.m_debugRegion = Region::NON_RUSSIA;
        });
        m->ShowBanner(false);  // remembered before the choice
        ASSERT_TRUE(world.RunUntil([m] { return m->IsAdNetworkSelected(); }));
        EXPECT_TRUE(Logged(c.line));
        // The choice is announced once in each case, also when it is "no network". Listeners have
        // to be ready for an empty value.
        EXPECT_EQ(selected, std::vector<std::optional<AdNetwork>>{c.network});
        // The region is not consulted once the history has decided, so the forced line appears
        // only for actions 0 and 7.
        EXPECT_EQ(Logged("FORCED REGION: NON_RUSSIA"), c.action != 1 && c.action != 2);
        if (c.action == 2) {
            EXPECT_FALSE(m->UseBanner() || m->UseInterstitial() || m->UseRewarded() || m->UseRewardedInterstitial() ||
                         m->UseAppOpenAd());
            // A banner was asked for before the choice. With no adapter to pass it to, the request
            // must not linger as the current banner.
            EXPECT_EQ(m->m_currentBanner, BannerType::NONE) << "the remembered banner is destroyed";
            EXPECT_TRUE(Logged("AdsSystem could not be created, Ads will not be shown this session"));
        }
    }
}

// Stall detection is on but nothing is stored, so the choice falls through to the region.
TEST_F(AdsFixture, RussiaWithoutStallHistoryIsServedByTheMediationNetwork) {
    country = "RU";
    AdsManager* m = Started([](AdsManager& a) { a.m_detectANR = true; });
    EXPECT_EQ(m->GetSelectedAdNetwork(), AdNetwork::LEVELPLAY);
    EXPECT_FALSE(m->CurrentAdPhase().has_value());
    EXPECT_FALSE(m->m_isLowMemoryDevice);
}

// The count is per run and not per stall: 3 stored before the start gives 4, and a second stall in
// the same run gives 4 again.
TEST_F(AdsFixture, EveryStallReportOfARunStoresAndSendsTheSameCount) {
    engine::Preferences::SetInt(SystemControlQRV::PP_ANR_AMOUNT, 3);
    AdsManager* m = Started([](AdsManager& a) { a.m_detectANR = true; });
    SystemControlQRV* t = m->tracker();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SystemControlQRV::Instance.get(), t);
    t->ANRDetected("main thread blocked for 6.0 s");
    t->ANRDetected("main thread blocked for 7.0 s");
    EXPECT_EQ(engine::Preferences::GetInt(SystemControlQRV::PP_ANR_AMOUNT), 4);
    EXPECT_EQ(anrSent, (std::vector<int>{4, 4}));
    EXPECT_TRUE(t->HadANR());

    analyticsThere = false;  // no analytics manager: still counted
    // Overwrites the stored amount behind the tracker's back. The next report still writes 4, so
    // the tracker works from the count it holds and does not read the stored one again.
    engine::Preferences::SetInt(SystemControlQRV::PP_ANR_AMOUNT, 0);
    t->ANRDetected("again");
    EXPECT_EQ(engine::Preferences::GetInt(SystemControlQRV::PP_ANR_AMOUNT), 4);
}

// Both ways in share one flag. The first call sets it and sends the memory size with the device
// name, and the second finds it set and sends nothing.
TEST_F(AdsFixture, OnlyTheFirstLowMemoryNoticeOfARunIsSent) {
    AdsManager* m = Started();
    memoryMB = 3584;
    m->ForceLowMemoryEvent();
    m->OnLowMemory();
    ASSERT_EQ(lowMemorySent.size(), 1u);
    EXPECT_EQ(lowMemorySent[0], (std::pair<int, std::string>{3584, "Test Phone"}));
    EXPECT_TRUE(m->m_hasLowMemoryWarning);
}

TEST_F(AdsFixture, LowMemoryNoticeOfTheHostReachesTheManager) {
    analyticsThere = false;
    AdsManager* m = Started();
    // Goes through the host bridge instead of calling the manager, which also proves that the
    // manager has signed up there.
    engine::HostBridge::SimulateLowMemory();
    world.Frames(2);
    EXPECT_TRUE(m->m_hasLowMemoryWarning) << "the flag is set without an analytics manager";
    // Setting the flag does not depend on sending, so a missing analytics manager costs the report
    // but not the warning.
    EXPECT_TRUE(lowMemorySent.empty());
}

}  // namespace
}  // namespace Quorvel::Test
