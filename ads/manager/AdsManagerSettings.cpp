// The remote settings record, the ad phases by accumulated play time and the full-screen values.
#include <nlohmann/json.hpp>

#include "ads/manager/AdsManager.h"
#include "engine/storage/Preferences.h"
#include "services/analytics/AnalyticsServices.h"

namespace Quorvel {

// Clamps in place through pointers to the members. A TimeHighCPM of -30 becomes 0, an empty phase,
// which keeps the bounds summed in PhaseBounds from running backwards.
void AdsManager::RemoteConfigStructure::RemoveNegatives() {
    for (int* v : {&TimeNoAds, &TimeHighCPM, &TimeMediumCPM, &RAM_Limit_GB, &LowEndTimeNoAds, &LowEndTimeHighCPM, &LowEndTimeMediumCPM})
        if (*v < 0) *v = 0;
}

// Has three outcomes: blank text gives nullopt, text that is not a JSON object throws, and an
// object gives a record in which absent members keep their defaults. One member of the wrong kind
// also throws, so the whole record is lost, unlike the scene settings, where a bad member costs
// only itself.
std::optional<AdsManager::RemoteConfigStructure> AdsManager::RemoteConfigStructure::FromJson(const std::string& text) {
    const auto blank = text.find_first_not_of(" \t\r\n");
    if (blank == std::string::npos) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(text);  // throws on text that is not JSON
    if (!j.is_object()) throw std::runtime_error("the settings are not a JSON object");
    RemoteConfigStructure r;
    auto readInt = [&j](const char* name, int& field) {
        // A name that is present with a null value is not treated as absent: get<int> throws on
        // it.
        if (j.contains(name)) field = j.at(name).get<int>();
    };
    readInt("TimeNoAds", r.TimeNoAds);
    readInt("TimeHighCPM", r.TimeHighCPM);
    readInt("TimeMediumCPM", r.TimeMediumCPM);
    readInt("RAM_Limit_GB", r.RAM_Limit_GB);
    readInt("LowEndTimeNoAds", r.LowEndTimeNoAds);
    readInt("LowEndTimeHighCPM", r.LowEndTimeHighCPM);
    readInt("LowEndTimeMediumCPM", r.LowEndTimeMediumCPM);
    if (j.contains("TimeBetweenFullScreenAds")) r.TimeBetweenFullScreenAds = j.at("TimeBetweenFullScreenAds").get<float>();
    readInt("ActionWithANR", r.ActionWithANR);
    readInt("NativeAdOrder", r.NativeAdOrder);
    return r;
}

// The record is built and cleaned in a local and then assigned whole, so a throw leaves m_adsInfo
// as it was and does not set m_adsInfoRetrieved. Blank text does set the flag, with the current
// values kept.
void AdsManager::GetAdsInfoFromRemoteConfig() {
    Log("Retrieving AdsInfo", AdLogContext::GENERAL, true);
    try {
        const std::string text = services::AnalyticsServices::remoteConfig().GetString(REMOTE_CONFIG_JSON_NAME);
        std::optional<RemoteConfigStructure> record = RemoteConfigStructure::FromJson(text);
        // No value at all for the key gives no record; the defaults carry on rather than leaving
        // the rest of the start-up without one.
        if (record) {
            record->RemoveNegatives();
            m_adsInfo = *record;
        } else {
            Log("AdsInfo is empty; default values kept", AdLogContext::GENERAL, true);
        }
        m_adsInfoRetrieved = true;
        Log("AdsInfo Retrieved", AdLogContext::GENERAL, true);
    } catch (const std::exception&) {
        engine::Log::Error("AdsManager: Error retrieving json from RemoteConfig with key '" + REMOTE_CONFIG_JSON_NAME + "'");
    }
}

// Turns the phase lengths, in seconds, into running end points. Lengths of 600, 1200 and 1800 give
// a = 600, b = 1800 and c = 3600.
void AdsManager::PhaseBounds(long long& a, long long& b, long long& c) const {
    // Summed wide: remote lengths near the int limit must not wrap into an earlier phase.
    a = m_adsInfo.GetTimeNoAds(m_isLowMemoryDevice);
    b = a + m_adsInfo.GetTimeHighCPM(m_isLowMemoryDevice);
    c = b + m_adsInfo.GetTimeMediumCPM(m_isLowMemoryDevice);
}

// Needs m_adsInfo and m_isLowMemoryDevice to be settled first, since both feed the bounds. End
// points are exclusive: with a = 600, a stored time of 599 is NO_ADS and 600 is already past it.
// Phases of zero length are passed over here, and no phase event is raised for the starting phase.
void AdsManager::InitAdmobPhases() {
    m_lastStoredTime = engine::Preferences::GetInt(PLAYED_TIME_PPKEY, 0);
    long long a, b, c;
    PhaseBounds(a, b, c);
    if (m_lastStoredTime < a) m_currentAdPhase = AdPhase::NO_ADS;
    else if (m_lastStoredTime < b) m_currentAdPhase = AdPhase::HIGH_CPM;
    else if (m_lastStoredTime < c) m_currentAdPhase = AdPhase::MEDIUM_CPM;
    else m_currentAdPhase = AdPhase::NORMAL_CPM;
    // NORMAL_CPM is the last phase, so once it is reached play time no longer needs counting.
    if (m_currentAdPhase != AdPhase::NORMAL_CPM) m_phasesCoroutine = StartCoroutine(ElapsedTimeCoroutine(10));
}

// Counts play time in whole intervals until NORMAL_CPM. Time is added after the wait, so a part
// interval cut off by quitting is not counted.
engine::Routine AdsManager::ElapsedTimeCoroutine(int saveIntervalSeconds) {
    while (m_currentAdPhase != AdPhase::NORMAL_CPM) {
        co_await engine::WaitForSeconds{static_cast<float>(saveIntervalSeconds)};
        m_lastStoredTime += saveIntervalSeconds;
        engine::Preferences::SetInt(PLAYED_TIME_PPKEY, m_lastStoredTime);
        long long a, b, c;
        // Worked out again on every tick, so a change to m_adsInfo takes effect while the
        // coroutine runs.
        PhaseBounds(a, b, c);
        // One step per tick at most, so no phase is ever skipped.
        auto stepLater = [this](AdPhase next, const char* line) {
            m_currentAdPhase = next;
            RaiseIfHeardPhase(next);
            Log(line, AdLogContext::GENERAL, true);
            engine::Preferences::Save();
            // A banner already on screen is left alone; the reset is for one that should be
            // showing and is not.
            if (ShouldShowBanner() && !IsBannerShowing()) StartCoroutine(ResetBannerSystem());
        };
        // With a = b = 600, the tick that reaches 600 moves to HIGH_CPM and the tick at 610 moves
        // on to MEDIUM_CPM, so listeners still hear both phases.
        if (m_currentAdPhase == AdPhase::NO_ADS) {
            if (m_lastStoredTime >= a) {
                m_currentAdPhase = AdPhase::HIGH_CPM;
                Log("HighCPM phase started", AdLogContext::GENERAL, true);
                RaiseIfHeardPhase(AdPhase::HIGH_CPM);
                engine::Preferences::Save();
                // The phase is changed before this call, so ShowBanner runs with HIGH_CPM already
                // in force. NONE means there is no banner to bring up.
                if (m_currentBanner != BannerType::NONE) ShowBanner(m_currentBanner == BannerType::COLLAPSIBLE);
            }
        } else if (m_currentAdPhase == AdPhase::HIGH_CPM) {
            if (m_lastStoredTime >= b) stepLater(AdPhase::MEDIUM_CPM, "MediumCPM phase started");
        } else if (m_lastStoredTime >= c) {
            stepLater(AdPhase::NORMAL_CPM, "NormalCPM phase started");
        }
    }
}

void AdsManager::RaiseIfHeardPhase(AdPhase phase) {
    if (OnAdPhaseChanged.HasHandlers()) OnAdPhaseChanged.Raise(phase);
}

}  // namespace Quorvel
