// The attribution and ad-revenue service as the ads library sees it: one operation, record the
// revenue of one ad impression. Its own start-up and keys are the service's. A phone SDK
// binding can implement this interface; LocalAttributionService is the desktop one.
#pragma once
#include <memory>
#include <string>

namespace services {

// One impression's revenue; the last five fields are optional (empty when unknown).
struct AdRevenueRecord {
    std::string adPlatform;  // the network that reported it
    std::string currency;    // ISO 4217 code
    double revenue = 0;      // in units of the currency
    std::string networkName, adUnitId, adUnitName, impressionId, placementName, adType;
};

class IAttributionService {
public:
    virtual ~IAttributionService() = default;
    virtual void AdRevenue(const AdRevenueRecord& record) = 0;
};

// The attribution service of the current engine context: the local one unless another is installed.
class AttributionServices {
public:
    static std::shared_ptr<IAttributionService> attribution();
    static void Install(std::shared_ptr<IAttributionService> service);  // tests, platform bindings
    static void Reset();                                                 // the next use makes a fresh default
};

}  // namespace services
