// The manager's scene settings from the configuration file.
#include "ads/manager/AdsSceneSettings.h"

#include <fstream>

#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// Feeds configuration to a manager from the shipped file and from test strings, then reads the
// result back through its fields and getters. The managers come from Make and no frame runs, so
// only the settings are checked, not start-up. Input that is not a JSON object is refused as a
// whole, while a bad value inside an object costs one warning and leaves its own setting
// unchanged.
TEST_F(AdsFixture, ShippedSettingsAreReadAndKeepTheGameChildDirectedWithoutAppOpenAds) {
    AdsManager* m = Make();
    // Make turned both on; they are switched off so that the true values below can only come from
    // the file. The geography and stall detection checks work likewise against Make's values.
    m->m_useBanner = m->m_useInterstitial = false;
    ASSERT_TRUE(ApplyAdsSceneSettings(*m, testing_support::TestWorld::ContentDir() + "/services/ads.json"));
    EXPECT_TRUE(m->TagForChildDirectedTreatment());
    EXPECT_FALSE(m->UseAppOpenAd());
    EXPECT_TRUE(m->UseBanner());
    EXPECT_TRUE(m->UseInterstitial());
    EXPECT_EQ(m->m_debugGeography, services::DebugGeography::Disabled);
    EXPECT_TRUE(m->m_detectANR);
}

TEST_F(AdsFixture, BadOrMissingSettingsKeepTheDefaultsAndSaySo) {
    std::vector<std::string> warnings;
    const int sink = engine::Log::AddSink([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    AdsManager* m = Make();

    EXPECT_FALSE(ApplyAdsSceneSettings(*m, world.userDir() + "/no-such-file.json"));
    EXPECT_FALSE(ApplyAdsSceneSettingsText(*m, "{ not json", "test"));
    // This is valid JSON, but a list and not an object, so it is refused like the broken text.
    EXPECT_FALSE(ApplyAdsSceneSettingsText(*m, "[1, 2]", "test"));
    EXPECT_EQ(warnings.size(), 3u);

    warnings.clear();
    ASSERT_TRUE(ApplyAdsSceneSettingsText(*m, R"({"useRewarded": "yes", "admobBannerPosition": "LEFT",
        "timeBetweenAdRequests": 8, "tagForChildDirectedTreatment": false, "useAppOpenAd": true,
        "admobIdsAndroid": {"banner": {"high": " h "}}})", "test"));
    EXPECT_FALSE(m->UseRewarded());
    EXPECT_EQ(m->AdmobBannerPosition(), AdmobBannerPosition::BOTTOM);
    EXPECT_EQ(m->TimeBetweenAdRequests(), 8.0f);
    EXPECT_TRUE(m->TagForChildDirectedTreatment()) << "never switched off";
    EXPECT_FALSE(m->UseAppOpenAd()) << "never switched on";
    EXPECT_EQ(m->m_admobIdsAndroid.m_banner.m_highCPM, " h ") << "trimmed later, when the ids are set";
    // One each for the text in place of a boolean, the unknown position, the refused
    // child-directed value and the refused app-open value. The number and the id are taken without
    // a warning.
    EXPECT_EQ(warnings.size(), 4u);
    // The sink refers to the local warnings list and must be gone before that list is.
    engine::Log::RemoveSink(sink);
}

}  // namespace
}  // namespace Quorvel::Test

namespace Quorvel::Test {
namespace {

TEST(AdIdData, CatalogueReadsBothPlatformsAndLeavesMissingIdsEmpty) {
    EXPECT_EQ(AdIdData::IDS_JSON_FILEPATH, "Assets/Quorvel/AdsManager/Resources/AdIdsJson.json");
    std::optional<AdIdData> d = AdIdData::FromJson(R"({"android":{"appId":"app","bannerHigh":"bh","ironsource":"key"},
                                                       "ios":{"native":"n","banner":7}})");
    // Stops the test here on a failed parse, since the lines below dereference the optional.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->android.appId, "app");
    EXPECT_EQ(d->android.bannerHigh, "bh");
    EXPECT_EQ(d->android.ironsource, "key");
    // A missing key and a value of the wrong type both leave just their own id empty; only text
    // that is not JSON at all gives no catalogue.
    EXPECT_EQ(d->android.interstitial, "");
    EXPECT_EQ(d->ios.native, "n");
    EXPECT_EQ(d->ios.banner, "") << "a number is not an id";
    EXPECT_FALSE(AdIdData::FromJson("not json"));
}

}  // namespace
}  // namespace Quorvel::Test
