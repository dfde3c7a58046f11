// The records the ads manager shares with its callers and adapters: ad phases, regions, the
// first network's ad-unit ids and banner settings, the mediation network's banner settings and
// the editor-time id catalogue.
#pragma once
#include <optional>
#include <string>

namespace Quorvel {

// --- Ad phases (falling value by accumulated play time) ---
enum class AdPhase : int { NO_ADS = 0, HIGH_CPM = 1, MEDIUM_CPM = 2, NORMAL_CPM = 3 };
const char* AdPhaseName(AdPhase phase);

// --- Region ---
enum class Region : int { RUSSIA = 0, NON_RUSSIA = 1 };
const char* RegionName(Region region);  // "RUSSIA", "NON_RUSSIA"; "UNKNOWN" outside the enumeration

struct LocationInfo {
    std::optional<std::string> _countryCode;  // as the host reports it; absent when it has none
    Region _region = Region::NON_RUSSIA;
    LocationInfo() = default;
    LocationInfo(std::optional<std::string> countryCode, Region region) : _countryCode(std::move(countryCode)), _region(region) {}
};

// --- The first network's ad-unit ids ---
struct PhasesAdId {
    std::string m_highCPM;    // used in HIGH_CPM
    std::string m_mediumCPM;  // used in MEDIUM_CPM
    std::string m_normalCPM;  // used in every other case
};
struct PhasesAdId_iOS {
    std::string m_mediumCPM;
    std::string m_normalCPM;
};
// The adapter's own class names these AdmobAdsSystem::PlacementIds and ::PlacementIds_iOS.
struct PlacementIds {
    PhasesAdId m_banner;
    PhasesAdId m_interstitial;
    std::string m_rewarded;
    std::string m_rewardedInterstitial;
    std::string m_appOpenAd;
};
struct PlacementIds_iOS {
    PhasesAdId_iOS m_banner;
    PhasesAdId_iOS m_interstitial;
    std::string m_rewarded;
    std::string m_rewardedInterstitial;
    std::string m_appOpenAd;
};

// --- Banner placement of each network ---
enum class AdmobBannerPosition : int { TOP = 0, BOTTOM = 1, TOP_LEFT = 2, TOP_RIGHT = 3, BOTTOM_LEFT = 4, BOTTOM_RIGHT = 5, CENTER = 6 };
enum class AdmobBannerSize : int { ADAPTIVE = 0, BANNER = 1, LARGE_BANNER = 2, MEDIUM_RECTANGLE = 3 };
enum class LevelPlayBannerPosition : int { TOP = 0, BOTTOM = 1 };
enum class LevelPlayBannerSize : int { SMART = 0, BANNER = 1, LARGE = 2, RECTANGLE = 3 };

// --- The publisher's editor-time catalogue of the app's ids (the running app does not read it) ---
struct AdIdPlatformData {
    std::string appId, banner, bannerMedium, bannerHigh, interstitial, interstitialMedium, interstitialHigh,
        rewarded, appOpenAd, rewardedInterstitial, native, ironsource;
};
struct AdIdData {
    static inline const std::string IDS_JSON_FOLDERPATH = "Assets/Quorvel/AdsManager/Resources/";
    static inline const std::string IDS_JSON_FILEPATH = IDS_JSON_FOLDERPATH + "AdIdsJson.json";
    AdIdPlatformData android;
    AdIdPlatformData ios;
    // Reads the catalogue's JSON text; empty when it is not an object. Missing members stay empty.
    static std::optional<AdIdData> FromJson(const std::string& text);
};

}  // namespace Quorvel
