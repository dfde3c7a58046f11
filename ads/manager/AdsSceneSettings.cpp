/*
 * Copies ad settings from JSON text into the fields of an AdsManager, and separately parses a
 * catalogue of ad ids. The path version reads the whole file and hands it to the text version,
 * which checks that it is a JSON object and then passes members through Reader straight into the
 * manager. Failures of the whole text are caught before any field is written, while a bad single
 * member costs only that member. The catalogue parser shares none of this: it fills a new record
 * and logs nothing.
 */
#include "ads/manager/AdsSceneSettings.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "ads/manager/AdsManager.h"

namespace Quorvel {
namespace {
using nlohmann::json;

// Reads members of one JSON object and labels warnings with their source. An absent member is
// skipped silently and one of the wrong kind is warned about; in both cases the field keeps its
// value. The object is held by reference, so it must outlive the Reader.
struct Reader {
    const json& j;
    std::string source;
    void Warn(const std::string& what) { engine::Log::Warning("Ads settings (" + source + "): " + what + "; default kept"); }

    template <typename T> void Read(const char* name, T& field) {
        if (!j.contains(name)) return;
        try {
            // get throws before the assignment takes place, so a failed read leaves the field
            // untouched.
            field = j.at(name).get<T>();
        } catch (const std::exception&) {
            Warn(std::string("'") + name + "' has the wrong kind of value");
        }
    }
    template <typename E> void ReadEnum(const char* name, E& field, std::initializer_list<std::pair<const char*, E>> names) {
        if (!j.contains(name)) return;
        const json& v = j.at(name);
        // Names must match exactly: "TOP" is found, while "top" falls through to the warning, as
        // does a value that is not a string.
        if (v.is_string())
            for (auto& [n, e] : names)
                if (v.get<std::string>() == n) {
                    field = e;
                    return;
                }
        Warn(std::string("'") + name + "' is not one of the known values");
    }
    // The three ids are read independently, so an object with just "normal" changes m_normalCPM
    // and leaves the other two as they were.
    void ReadIds(const char* name, PhasesAdId& ids) {
        if (!j.contains(name)) return;
        if (!j.at(name).is_object()) return Warn(std::string("'") + name + "' is not an object");
        Reader r{j.at(name), source};
        r.Read("high", ids.m_highCPM);
        r.Read("medium", ids.m_mediumCPM);
        r.Read("normal", ids.m_normalCPM);
    }
};

}  // namespace

// False means that no field was touched. True means that the text was a usable object, even if
// some members were refused with warnings.
bool ApplyAdsSceneSettingsText(AdsManager& m, const std::string& text, const std::string& source) {
    json j;
    try {
        j = json::parse(text);
    } catch (const std::exception&) {
        engine::Log::Warning("Ads settings (" + source + ") are not valid JSON; all defaults kept");
        return false;
    }
    if (!j.is_object()) {
        engine::Log::Warning("Ads settings (" + source + ") are not a JSON object; all defaults kept");
        return false;
    }
    Reader r{j, source};
    r.Read("enableDebugger", m.m_enableDebugger);
    r.Read("testAds", m.m_testAds);
    r.Read("avoidNoAdsPhaseForTest", m.m_avoidNoAdsPhaseForTest);
    r.ReadEnum("debugGeography", m.m_debugGeography,
               {{"DISABLED", services::DebugGeography::Disabled}, {"EEA", services::DebugGeography::EEA},
                {"NOT_EEA", services::DebugGeography::NotEEA}});
    r.Read("forceDebugRegion", m.m_forceDebugRegion);
    r.ReadEnum("debugRegion", m.m_debugRegion, {{"RUSSIA", Region::RUSSIA}, {"NON_RUSSIA", Region::NON_RUSSIA}});
    // Read into a local so that an attempt to switch it off can be noticed without reaching the
    // manager. Starting from true means an absent member gives no warning.
    bool childDirected = true;
    r.Read("tagForChildDirectedTreatment", childDirected);
    if (!childDirected) engine::Log::Warning("Ads settings (" + source + "): child-directed treatment cannot be switched off in this game");
    // Set whatever was read. UpdateConsentInfo passes this flag on as the under-age tag, so the
    // settings have to be applied before that request is made.
    m.m_tagForChildDirectedTreatment = true;
    r.Read("detectANR", m.m_detectANR);
    r.Read("useBanner", m.m_useBanner);
    r.Read("useInterstitial", m.m_useInterstitial);
    r.Read("useRewarded", m.m_useRewarded);
    r.Read("useRewardedInterstitial", m.m_useRewardedInterstitial);
    // Same approach with the opposite start value: only an explicit true brings the warning, and
    // the manager's switch is forced off either way.
    bool appOpen = false;
    r.Read("useAppOpenAd", appOpen);
    if (appOpen) engine::Log::Warning("Ads settings (" + source + "): app-open ads are not allowed in this game; left off");
    m.m_useAppOpenAd = false;
    r.Read("timeBetweenAdRequests", m.m_timeBetweenAdRequests);
    r.ReadEnum("admobBannerPosition", m.m_admobBannerPosition,
               {{"TOP", AdmobBannerPosition::TOP}, {"BOTTOM", AdmobBannerPosition::BOTTOM}, {"TOP_LEFT", AdmobBannerPosition::TOP_LEFT},
                {"TOP_RIGHT", AdmobBannerPosition::TOP_RIGHT}, {"BOTTOM_LEFT", AdmobBannerPosition::BOTTOM_LEFT},
                {"BOTTOM_RIGHT", AdmobBannerPosition::BOTTOM_RIGHT}, {"CENTER", AdmobBannerPosition::CENTER}});
    r.ReadEnum("admobBannerSize", m.m_admobBannerSize,
               {{"ADAPTIVE", AdmobBannerSize::ADAPTIVE}, {"BANNER", AdmobBannerSize::BANNER},
                {"LARGE_BANNER", AdmobBannerSize::LARGE_BANNER}, {"MEDIUM_RECTANGLE", AdmobBannerSize::MEDIUM_RECTANGLE}});
    r.Read("appOpenAdFrequency", m.m_appOpenAdFrequency);
    if (j.contains("admobIdsAndroid") && j.at("admobIdsAndroid").is_object()) {
        // The nested Reader reuses the source label, so its warnings point to the same file.
        // Banner and interstitial hold one id per price phase; the other three formats have a
        // single id.
        Reader ids{j.at("admobIdsAndroid"), r.source};
        ids.ReadIds("banner", m.m_admobIdsAndroid.m_banner);
        ids.ReadIds("interstitial", m.m_admobIdsAndroid.m_interstitial);
        ids.Read("rewarded", m.m_admobIdsAndroid.m_rewarded);
        ids.Read("rewardedInterstitial", m.m_admobIdsAndroid.m_rewardedInterstitial);
        ids.Read("appOpenAd", m.m_admobIdsAndroid.m_appOpenAd);
    }
    r.Read("androidLevelPlayAppKey", m.m_androidLevelPlayAppKey);
    r.Read("iOSLevelPlayAppKey", m.m_iOSLevelPlayAppKey);
    r.ReadEnum("levelPlayBannerPosition", m.m_levelPlayBannerPosition,
               {{"TOP", LevelPlayBannerPosition::TOP}, {"BOTTOM", LevelPlayBannerPosition::BOTTOM}});
    r.ReadEnum("levelPlayBannerSize", m.m_levelPlayBannerSize,
               {{"SMART", LevelPlayBannerSize::SMART}, {"BANNER", LevelPlayBannerSize::BANNER},
                {"LARGE", LevelPlayBannerSize::LARGE}, {"RECTANGLE", LevelPlayBannerSize::RECTANGLE}});
    return true;
}

// The path also serves as the source label in later warnings. An empty file opens normally but
// yields empty text, which the parser rejects as invalid JSON, so the result is again false.
bool ApplyAdsSceneSettings(AdsManager& m, const std::string& path) {
    std::ifstream f(path);
    if (!f) {
        engine::Log::Warning("Ads settings file '" + path + "' cannot be read; all defaults kept");
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    return ApplyAdsSceneSettingsText(m, text, path);
}

std::optional<AdIdData> AdIdData::FromJson(const std::string& text) {
    // With exceptions switched off, bad text gives a discarded value, which is not an object; the
    // next line therefore covers both broken JSON and JSON of another kind.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto platform = [&j](const char* name) {
        AdIdPlatformData p;
        // A missing platform yields a record of empty strings, so a caller cannot tell it from one
        // that is present but blank.
        if (!j.contains(name) || !j.at(name).is_object()) return p;
        const json& o = j.at(name);
        auto s = [&o](const char* k, std::string& f) {
            // The kind is checked first, so get cannot throw here: a "banner" of 5 simply leaves
            // that id empty.
            if (o.contains(k) && o.at(k).is_string()) f = o.at(k).get<std::string>();
        };
        s("appId", p.appId), s("banner", p.banner), s("bannerMedium", p.bannerMedium), s("bannerHigh", p.bannerHigh);
        s("interstitial", p.interstitial), s("interstitialMedium", p.interstitialMedium), s("interstitialHigh", p.interstitialHigh);
        s("rewarded", p.rewarded), s("appOpenAd", p.appOpenAd), s("rewardedInterstitial", p.rewardedInterstitial);
        s("native", p.native), s("ironsource", p.ironsource);
        return p;
    };
    AdIdData d;
    d.android = platform("android");
    d.ios = platform("ios");
    return d;
}

}  // namespace Quorvel
