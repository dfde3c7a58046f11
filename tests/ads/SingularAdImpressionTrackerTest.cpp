// Revenue reporting: both networks' impressions reach the attribution service once, with the
// first network's deliberate 32-bit rounding, and the local service's file carries no identifier.
#include "ads/revenue/SingularAdImpressionTracker.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "services/attribution/LocalAttributionService.h"
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// Keeps a copy of each record in order, so a test can look at all fields after the events are
// over.
struct RecordingAttribution : services::IAttributionService {
    std::vector<services::AdRevenueRecord> records;
    void AdRevenue(const services::AdRevenueRecord& r) override { records.push_back(r); }
};

struct RevenueFixture : AdsFixture {
    std::shared_ptr<RecordingAttribution> sink = std::make_shared<RecordingAttribution>();
    RevenueFixture() {
        // The instance is shared by the class. One left from an earlier test could make this
        // test's tracker take itself for the second and leave.
        SingularAdImpressionTracker::Instance = nullptr;
        services::AttributionServices::Install(sink);
    }
    // Takes the recording service out again, so later tests do not report into it.
    ~RevenueFixture() override { services::AttributionServices::Reset(); }
    SingularAdImpressionTracker* Tracker(const std::string& scene = "Tracker") {
        return engine::GameObject::Create(scene)->AddComponent<SingularAdImpressionTracker>();
    }
};

TEST_F(RevenueFixture, FirstNetworkMicrosCarryThe32BitRoundingAndTheAdapterClass) {
    Tracker();  // before the manager: it listens to class-level events
    AdsManager* m = Started();
    auto* adapter = Adapter<FirstAdapter>(m);
    ASSERT_NE(adapter, nullptr);
    // 123456789 micros: the micros themselves round to 123456792 as a float, and the quotient
    // to 123.45679473876953, not the exact 123.456789.
    FirstAdapter::events.OnPaidEvent.Raise(AdValue{123456789, "EUR", 1}, "TestMediationAdapter");
    ASSERT_EQ(sink->records.size(), 1u);
    const auto& r = sink->records[0];
    EXPECT_EQ(r.adPlatform, "Admob");
    EXPECT_EQ(r.currency, "EUR");
    EXPECT_EQ(r.networkName, "TestMediationAdapter");
    // Compared exactly, without a tolerance, because the rounding is part of the contract. A
    // division done in double would give 123.456789 and fail here.
    EXPECT_EQ(r.revenue, 123.45679473876953);
    // 1500 fits a float exactly, so only the quotient is rounded: the float nearest to 0.0015 is
    // 0.001500000013038516.
    EXPECT_EQ(SingularAdImpressionTracker::AdmobRevenue(1500), 0.001500000013038516);
    EXPECT_TRUE(Logged("SINGULAR ON PAID EVENT"));
}

TEST_F(RevenueFixture, MediationImpressionWithoutRevenueIsReportedAsZeroDollarsWithItsTexts) {
    Tracker();
    country = "RU";
    AdsManager* m = Started();
    ASSERT_EQ(m->GetSelectedAdNetwork(), AdNetwork::LEVELPLAY);
    ImpressionData d;
    d.adNetwork = "sandbox";
    d.adUnit = "interstitial";
    d.instanceId = "17";
    d.instanceName = "Bidding";
    d.auctionId = "a-1";
    d.placement = "DefaultInterstitial";
    MediationAdapter::events.OnImpressionDataReady.Raise(d);
    // The first raise went out with no revenue set. The same data is sent again with a value, and
    // the first record keeps its zero.
    d.revenue = 0.0042;
    MediationAdapter::events.OnImpressionDataReady.Raise(d);
    ASSERT_EQ(sink->records.size(), 2u);
    const auto& r = sink->records[0];
    EXPECT_EQ(r.adPlatform, "IronSource");
    EXPECT_EQ(r.currency, "USD");
    // A missing revenue becomes 0.0 and the impression is still reported, so the number of
    // impressions stays right.
    EXPECT_EQ(r.revenue, 0.0);
    EXPECT_EQ(r.networkName, "sandbox");
    EXPECT_EQ(r.adType, "interstitial");
    EXPECT_EQ(r.adUnitId, "17");
    EXPECT_EQ(r.adUnitName, "Bidding");
    EXPECT_EQ(r.impressionId, "a-1");
    EXPECT_EQ(r.placementName, "DefaultInterstitial");
    // 0.0042 has no exact float form, so this equality would fail if the value passed through 32
    // bits on its way.
    EXPECT_EQ(sink->records[1].revenue, 0.0042) << "the mediation path keeps the full value";
    EXPECT_FALSE(Logged("SINGULAR ON PAID EVENT")) << "no log line on this path";
}

TEST_F(RevenueFixture, ASecondTrackerRemovesItselfSoImpressionsAreReportedOnceAndNoneBeforeIt) {
    AdsManager* m = Started();
    ASSERT_NE(Adapter<FirstAdapter>(m), nullptr);
    FirstAdapter::events.OnPaidEvent.Raise(AdValue{1000, "USD", 0}, "early");
    // Events are not stored for later listeners, so an impression before the first tracker is lost
    // to the report.
    EXPECT_TRUE(sink->records.empty()) << "no tracker yet";

    SingularAdImpressionTracker* first = Tracker("Scene1");
    // Built by hand and not with the helper, because the component removes itself and the test
    // needs the object to look for it afterwards.
    engine::GameObject* later = engine::GameObject::Create("Scene2");
    later->AddComponent<SingularAdImpressionTracker>();
    EXPECT_EQ(SingularAdImpressionTracker::Instance.get(), first);
    EXPECT_EQ(later->GetComponent<SingularAdImpressionTracker>(), nullptr) << "the later tracker takes itself off";
    FirstAdapter::events.OnPaidEvent.Raise(AdValue{2000, "USD", 0}, "late");
    // Two trackers listening would give two records for this one impression.
    ASSERT_EQ(sink->records.size(), 1u);
    EXPECT_EQ(sink->records[0].networkName, "late");

    // The event outlives the tracker, so the tracker must sign off when it is destroyed. Otherwise
    // the next impression would call into a dead object.
    engine::DestroyImmediate(first->gameObject());
    FirstAdapter::events.OnPaidEvent.Raise(AdValue{3000, "USD", 0}, "after");
    EXPECT_EQ(sink->records.size(), 1u) << "a destroyed tracker hears nothing";
}

TEST(LocalAttribution, AppendsOneLinePerRecordWithTheReportFieldsOnly) {
    testing_support::TestWorld world;
    services::LocalAttributionService local;
    // Unit, instance name, auction and placement are filled in on purpose. They must not reach the
    // file, and the key check below would catch them.
    services::AdRevenueRecord r{"IronSource", "USD", 0.25, "sandbox", "unit-1", "Bidding", "auction-9", "Default", "banner"};
    local.AdRevenue(r);
    local.AdRevenue(r);
    std::ifstream in(engine::Paths::InUserDir(services::LocalAttributionService::kRevenueFile));
    std::string line;
    int lines = 0;
    // Each line is parsed by itself, so a record that ran over two lines or shared one with
    // another would fail to parse.
    while (std::getline(in, line)) {
        ++lines;
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["network"], "sandbox");
        EXPECT_EQ(j["format"], "banner");
        EXPECT_EQ(j["value"], 0.25);
        EXPECT_EQ(j["currency"], "USD");
        // The time has the form 1970-01-01T00:00:00Z: 10 characters of date, the T, 8 of time and
        // the Z make 20.
        EXPECT_EQ(j["time"].get<std::string>().size(), 20u);
        for (auto& [key, value] : j.items())
            EXPECT_TRUE(key == "platform" || key == "network" || key == "format" || key == "value" || key == "currency" ||
                        key == "time")
                << "unexpected field " << key;
    }
    EXPECT_EQ(lines, 2);
    // Second 0 gives the start of the Unix epoch, which pins the time format and the use of UTC
    // without depending on the clock.
    EXPECT_EQ(services::LocalAttributionService::Line(r, 0).find("1970-01-01T00:00:00Z") != std::string::npos, true);
}

}  // namespace
}  // namespace Quorvel::Test
