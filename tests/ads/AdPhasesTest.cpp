// The settings record, the ad phases by accumulated play time and the full-screen values.
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

using Record = AdsManager::RemoteConfigStructure;

TEST(RemoteConfigStructure, PartialRecordKeepsDefaultsAndNegativeLengthsBecomeZero) {
    // Keys missing from the text keep their defaults, such as 100 for TimeHighCPM, and a key the
    // record does not know is ignored.
    std::optional<Record> r = Record::FromJson(R"({"TimeNoAds":-5,"TimeBetweenFullScreenAds":45,"Other":1})");
    ASSERT_TRUE(r);
    r->RemoveNegatives();
    EXPECT_EQ(r->TimeNoAds, 0);
    EXPECT_EQ(r->TimeBetweenFullScreenAds, 45.0f);
    EXPECT_EQ(r->TimeHighCPM, 100);
    EXPECT_EQ(r->LowEndTimeNoAds, 200);
    EXPECT_EQ(r->RAM_Limit_GB, 2);
    EXPECT_EQ(r->NativeAdOrder, -1);

    // RemoveNegatives is selective: the memory limit and the phase lengths go up to 0, while the
    // other three fields keep their negative values.
    Record n = *Record::FromJson(R"({"RAM_Limit_GB":-1,"TimeBetweenFullScreenAds":-3,"ActionWithANR":-2,"NativeAdOrder":-4,
                                     "LowEndTimeMediumCPM":-9})");
    n.RemoveNegatives();
    EXPECT_EQ(n.RAM_Limit_GB, 0);
    EXPECT_EQ(n.LowEndTimeMediumCPM, 0);
    EXPECT_EQ(n.TimeBetweenFullScreenAds, -3.0f) << "left as it is";
    EXPECT_EQ(n.ActionWithANR, -2);
    EXPECT_EQ(n.NativeAdOrder, -4);

    // Empty text means no settings and gives no value; malformed text, or a root that is not an
    // object, throws. A caller has to handle both outcomes.
    EXPECT_FALSE(Record::FromJson("").has_value());
    EXPECT_THROW(Record::FromJson("{not json"), std::exception);
    EXPECT_THROW(Record::FromJson("[1,2]"), std::exception);
}

TEST_F(AdsFixture, UnreadableSettingsStopTheStartUpAndEmptyOnesKeepTheDefaults) {
    world.ExpectError("Error retrieving json from RemoteConfig with key 'AdSettings'");
    // Text where a number belongs makes the whole record unreadable. The start-up then stays
    // stopped, as the flag is still false after 30 seconds.
    remote->values["AdSettings"] = R"({"TimeNoAds": "soon"})";
    AdsManager* m = Make();
    world.Seconds(30);
    EXPECT_FALSE(m->m_adsInfoRetrieved);
    EXPECT_FALSE(m->IsAdNetworkSelected()) << "no consent request, no adapter";
    EXPECT_EQ(m->AdsInfo().TimeNoAds, 100) << "the default record stays";
    EXPECT_EQ(consent->lastParameters.debugGeography, services::DebugGeography::Disabled) << "consent never asked";

    // The first manager has to go before a second is started, and clearing the map leaves the key
    // without a value.
    engine::DestroyImmediate(m->gameObject());
    remote->values.clear();
    AdsManager* again = Started();
    EXPECT_TRUE(again->m_adsInfoRetrieved);
    EXPECT_EQ(again->AdsInfo().TimeNoAds, 100);
    EXPECT_EQ(again->CurrentAdPhase(), AdPhase::NO_ADS);
}

struct PhaseCase {
    const char* name;
    const char* settings;
    int memoryMB;
    int storedTime;
    AdPhase startPhase;
    std::vector<int> stepsAt;  // stored times at which the phase steps, in order
};

TEST_F(AdsFixture, PhasesStartFromTheStoredTimeAndStepAtTheTickThatReachesEachBound) {
    // The lengths add up to bounds: three defaults of 100 give 100, 200 and 300, so a stored 250
    // starts in MEDIUM_CPM. Below the memory limit the low-end lengths of 200 give 200, 400 and
    // 600; a limit of 4 GB puts 3072 MB there too. In the last case 10 + 2147483647 is more than
    // an int holds.
    const std::vector<PhaseCase> cases = {
        {"defaults, 3 GB", "", 3072, 0, AdPhase::NO_ADS, {100, 200, 300}},
        {"defaults, below 2 GB", "", 1536, 0, AdPhase::NO_ADS, {200, 400, 600}},
        {"stored 250", "", 3072, 250, AdPhase::MEDIUM_CPM, {300}},
        {"all lengths 0", R"({"TimeNoAds":0,"TimeHighCPM":0,"TimeMediumCPM":0})", 3072, 40, AdPhase::NORMAL_CPM, {}},
        {"limit raised to 4 GB", R"({"RAM_Limit_GB":4})", 3072, 150, AdPhase::NO_ADS, {200, 400, 600}},
        {"lengths at the int limit", R"({"TimeNoAds":10,"TimeHighCPM":2147483647})", 3072, 20,
         AdPhase::HIGH_CPM, {}},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (AdsManager::Instance) engine::DestroyImmediate(AdsManager::Instance->gameObject());
        remote->values["AdSettings"] = c.settings;
        memoryMB = c.memoryMB;
        // Stored before the manager starts, since the starting phase is worked out from it.
        engine::Preferences::SetInt(AdsManager::PLAYED_TIME_PPKEY, c.storedTime);
        std::vector<std::pair<AdPhase, int>> steps;
        // Drops the handler of the previous case, which refers to a steps vector that no longer
        // exists.
        AdsManager::OnAdPhaseChanged.Clear();
        AdsManager::OnAdPhaseChanged.Add([&](std::optional<AdPhase> p) {
            // Reading the stored time inside the handler shows that the tick saves its time before
            // it announces the phase.
            steps.push_back({*p, engine::Preferences::GetInt(AdsManager::PLAYED_TIME_PPKEY)});
        });
        AdsManager* m = Started();
        EXPECT_EQ(m->CurrentAdPhase(), c.startPhase);
        EXPECT_TRUE(steps.empty()) << "the first phase is not announced";
        // Long enough for the slowest case, whose last bound is 600 seconds from zero.
        world.Seconds(700);
        ASSERT_EQ(steps.size(), c.stepsAt.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // The phases are consecutive values: from NO_ADS, step 0 must give HIGH_CPM and step 1
            // MEDIUM_CPM.
            EXPECT_EQ(steps[i].first, static_cast<AdPhase>(static_cast<int>(c.startPhase) + 1 + static_cast<int>(i)));
            EXPECT_EQ(steps[i].second, c.stepsAt[i]);
        }
        // A wrapped bound would be negative and end the phase at the first tick.
        if (c.startPhase == AdPhase::HIGH_CPM) {
            EXPECT_EQ(m->CurrentAdPhase(), AdPhase::HIGH_CPM) << "the bounds do not wrap";
            continue;
        }
        EXPECT_EQ(m->CurrentAdPhase(), AdPhase::NORMAL_CPM);
        // From 0 with the default lengths the stored time stops at 300 although 700 seconds run; a
        // case that starts in NORMAL_CPM keeps its 40.
        const int expectedStored = c.stepsAt.empty() ? c.storedTime : c.stepsAt.back();
        EXPECT_EQ(engine::Preferences::GetInt(AdsManager::PLAYED_TIME_PPKEY), expectedStored) << "counting stops at NORMAL_CPM";
    }
}

TEST_F(AdsFixture, WantedBannerNotShowingIsResetWhenThePhaseStepsPastHighCpm) {
    // Ten seconds short of the bound at 200, so the 10.2 seconds below cross it once.
    engine::Preferences::SetInt(AdsManager::PLAYED_TIME_PPKEY, 190);
    AdsManager* m = Started();
    ASSERT_EQ(m->CurrentAdPhase(), AdPhase::HIGH_CPM);
    m->ShowBanner(false);  // wanted, and the test adapter never reports it showing
    FirstAdapter::calls.clear();
    world.Seconds(10.2);
    ASSERT_EQ(m->CurrentAdPhase(), AdPhase::MEDIUM_CPM);
    EXPECT_EQ(FirstAdapter::calls, std::vector<std::string>{"DestroyBanner"});
    EXPECT_TRUE(m->m_isBannerResetRunning);
    // The reset shows the banner itself when it ends, with the latest argument: true here, not the
    // earlier false.
    m->ShowBanner(true);  // only recorded during the reset
    EXPECT_EQ(FirstAdapter::calls.size(), 1u);
    world.Seconds(5.1);
    EXPECT_FALSE(m->m_isBannerResetRunning);
    EXPECT_EQ(FirstAdapter::calls.back(), "ShowBanner(true)");
}

TEST_F(AdsFixture, TestSwitchStartsInNormalCpmWithAOneSecondInterval) {
    AdsManager* m = Started([](AdsManager& a) { a.m_avoidNoAdsPhaseForTest = true; });
    EXPECT_EQ(m->CurrentAdPhase(), AdPhase::NORMAL_CPM);
    EXPECT_EQ(m->TimeBetweenFullScreenAdShow(), 1.0f);
    // One interval before time zero: 0 - (-1) is already the full second.
    EXPECT_EQ(m->m_lastTimeFullScreenAdShown, -1.0f);
}

TEST_F(AdsFixture, IdsAreTrimmedPerNetwork) {
    AdsManager* m = Started([](AdsManager& a) {
        a.m_admobIdsAndroid.m_banner = {" high ", "medium\t", "\nnormal"};
        a.m_admobIdsAndroid.m_rewarded = "  rewarded ";
        a.m_androidLevelPlayAppKey = " key ";
    });
    EXPECT_EQ(m->AdmobBannerID().m_highCPM, "high");
    EXPECT_EQ(m->AdmobBannerID().m_mediumCPM, "medium");
    EXPECT_EQ(m->AdmobBannerID().m_normalCPM, "normal");
    EXPECT_EQ(m->AdmobRewardedID(), "rewarded");
    EXPECT_EQ(m->LevelPlayAppKey(), "") << "the first network serves: the app key is not copied";
}

}  // namespace
}  // namespace Quorvel::Test
