/*
 * Turns the paid-ad events of two ad networks into revenue records for the attribution service.
 * Awake subscribes to both events and OnDestroy removes both handlers. The handlers fill the
 * record differently: one converts micros and keeps the event's currency, the other takes a ready
 * amount and labels it USD.
 */
#include "ads/revenue/SingularAdImpressionTracker.h"

#include "ads/manager/AdsManager.h"
#include "services/attribution/AttributionService.h"

namespace Quorvel {

void SingularAdImpressionTracker::Awake() {
    // A duplicate leaves before it subscribes, so an impression is not recorded twice; its tokens
    // stay 0 and OnDestroy has no handler to remove.
    if (!engine::RegisterFirstOrRemoveComponent(Instance, this)) return;
    engine::Ref<SingularAdImpressionTracker> self(this);
    admobToken_ = AdsManager::OnPaidEvent_Admob.Add([self](const AdValue& v, const std::string& adapterClass) {
        if (auto* s = self.get()) s->AdmobOnPaidEvent(v, adapterClass);
    });
    levelPlayToken_ = AdsManager::OnPaidEvent_LevelPlay.Add([self](const ImpressionData& d) {
        if (auto* s = self.get()) s->LevelPlayOnPaidEvent(d);
    });
}

void SingularAdImpressionTracker::OnDestroy() {
    if (admobToken_) AdsManager::OnPaidEvent_Admob.Remove(admobToken_);
    if (levelPlayToken_) AdsManager::OnPaidEvent_LevelPlay.Remove(levelPlayToken_);
    admobToken_ = levelPlayToken_ = 0;
    // A duplicate being destroyed must leave the first tracker registered.
    if (Instance.get() == this) Instance = nullptr;
}

double SingularAdImpressionTracker::AdmobRevenue(long long valueMicros) {
    // The publisher's reports were always made from the float quotient; the exact quotient would
    // make this game's figures differ from its other apps'.
    const float quotient = static_cast<float>(valueMicros) / 1000000.0f;
    // For example, 100000 micros gives 0.1f, which widens to about 0.10000000149. Above 16777216
    // micros the conversion to float can already round.
    return static_cast<double>(quotient);
}

void SingularAdImpressionTracker::AdmobOnPaidEvent(const AdValue& adValue, const std::string& mediationAdapterClassName) {
    if (AdsManager* m = AdsManager::Instance.get())
        m->Log("SINGULAR ON PAID EVENT", AdLogContext::GENERAL, true);
    else
        engine::Log::Info("SINGULAR ON PAID EVENT");
    services::AdRevenueRecord r;
    r.adPlatform = "Admob";
    r.currency = adValue.currencyCode;
    r.revenue = AdmobRevenue(adValue.valueMicros);
    r.networkName = mediationAdapterClassName;
    services::AttributionServices::attribution()->AdRevenue(r);
}

void SingularAdImpressionTracker::LevelPlayOnPaidEvent(const ImpressionData& d) {
    services::AdRevenueRecord r;
    r.adPlatform = "IronSource";
    r.currency = "USD";
    // An event without a revenue value is still reported, with 0.0.
    r.revenue = d.revenue.value_or(0.0);
    r.adUnitId = d.instanceId;
    r.adUnitName = d.instanceName;
    r.impressionId = d.auctionId;
    r.networkName = d.adNetwork;
    r.placementName = d.placement;
    r.adType = d.adUnit;
    services::AttributionServices::attribution()->AdRevenue(r);
}

}  // namespace Quorvel
