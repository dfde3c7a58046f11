// Region, the choice of network for the run, and the device-health reports.
#include "ads/manager/AdsManager.h"
#include "ads/manager/SystemControlQRV.h"
#include "engine/platform/HostBridge.h"

namespace Quorvel {

// A host.countryCode hook replaces the bridge completely: if it returns no value, the code counts
// as unknown and the bridge is not asked. "RU" gives RUSSIA, "ru" gives NON_RUSSIA, and an empty
// code gives NON_RUSSIA with no country stored.
LocationInfo AdsManager::GetLocationInfo() {
    std::string code;
    if (host.countryCode) code = host.countryCode().value_or("");
    else code = engine::HostBridge::countryCode();
    const bool known = !code.empty();
    engine::Log::Info("Locale country code: " + code);
    // Exactly "RU": the region rule reads the code as the host writes it.
    const Region region = code == "RU" ? Region::RUSSIA : Region::NON_RUSSIA;
    Log("Country: " + (known ? code : std::string("UNKNOWN")) + ", Region: " + RegionName(region), AdLogContext::GENERAL, true);
    // Listeners hear the detected region. A forced debug region is applied later, in AddAdsSystem,
    // and raises no second event.
    if (OnRegionDetected.HasHandlers()) OnRegionDetected.Raise(region);
    if (!known) return ::Quorvel::LocationInfo(std::nullopt, region);
    return ::Quorvel::LocationInfo(code, region);
}

SystemControlQRV* AdsManager::tracker() const { return gameObject()->GetComponent<SystemControlQRV>(); }

// Picks the network in a fixed order: stall history first, then the forced debug region, then the
// detected region. The result is null when ads are disabled or no factory is registered for the
// chosen network.
IAdsSystem* AdsManager::AddAdsSystem() {
    m_locationInfo = GetLocationInfo();
    auto make = [this](AdNetwork network) -> IAdsSystem* {
        auto it = adapterFactories.find(network);
        if (it == adapterFactories.end() || !it->second) return nullptr;
        return it->second(*gameObject());
    };
    IAdsSystem* adapter = nullptr;
    // Kept apart from adapter because null can be a final answer: after NOADS, or LEVELPLAY
    // without a factory, the region rule below must not pick a network instead.
    bool chosen = false;
    // Without a tracker (stall detection off) the device has no stall history to act on.
    const SystemControlQRV* t = tracker();
    if (t && t->HadANR()) {
        // The value comes from the remote record, where FromJson does not check its range; an
        // unknown number lands in default, leaves chosen false and lets the region decide.
        switch (static_cast<ActionsWithANR>(m_adsInfo.ActionWithANR)) {
            case ActionsWithANR::NOADS:
                Log("User experienced ANRs before, Ads will be disabled", AdLogContext::GENERAL, true);
                EmergencyStopShowingAds();
                chosen = true;
                break;
            case ActionsWithANR::CHANGE_TO_LEVELPLAY:
                Log("User experienced ANRs before, Ads will be served by LevelPlay", AdLogContext::GENERAL, true);
                adapter = make(AdNetwork::LEVELPLAY);
                chosen = true;
                break;
            default:
                Log("User experienced ANRs before, but Ads will continue normally", AdLogContext::GENERAL, true);
                break;
        }
    }
    if (!chosen) {
        if (m_forceDebugRegion) {
            Log(std::string("FORCED REGION: ") + RegionName(m_debugRegion), AdLogContext::GENERAL, true);
            // Overrides the region alone; the stored country code stays as detected.
            m_locationInfo._region = m_debugRegion;
        }
        if (m_locationInfo._region == Region::NON_RUSSIA) adapter = make(AdNetwork::ADMOB);
        else if (m_locationInfo._region == Region::RUSSIA) adapter = make(AdNetwork::LEVELPLAY);
    }
    m_isAdNetworkSelected = true;
    // Raised even when there is no adapter; nullopt then tells listeners that the selection is
    // over and no network will serve.
    if (OnAdNetworkSelected.HasHandlers())
        OnAdNetworkSelected.Raise(adapter ? std::optional<AdNetwork>(adapter->NetworkName()) : std::nullopt);
    return adapter;
}

void AdsManager::EmergencyStopShowingAds() {
    m_useAppOpenAd = m_useBanner = m_useInterstitial = m_useRewarded = m_useRewardedInterstitial = false;
    if (m_currentBanner != BannerType::NONE) DestroyBanner();
}

void AdsManager::OnLowMemory() {
    // Only the first warning is acted on. The flag is set before the sender is checked, so it
    // records the warning even when no report can be sent.
    if (m_hasLowMemoryWarning) return;
    m_hasLowMemoryWarning = true;
    if (!host.sendLowMemory) return;
    const int mb = host.systemMemorySize ? host.systemMemorySize() : engine::HostBridge::systemMemorySize();
    const std::string model = host.deviceModel ? host.deviceModel() : engine::HostBridge::deviceModel();
    host.sendLowMemory(mb, model);
}

void AdsManager::ForceANR(engine::Component* button) {
    if (SystemControlQRV* t = tracker()) t->CreateANR(button);
    else Log("No stall tracker on this run; ForceANR cancelled", AdLogContext::GENERAL, true);
}

}  // namespace Quorvel
