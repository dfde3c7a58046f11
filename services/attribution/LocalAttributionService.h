// The desktop attribution service: appends each revenue record as one JSON line to
// attribution/revenue.jsonl in the user folder. Only what the publisher's reports need is
// written (platform, network, format, value, currency, time); nothing that identifies the device.
#pragma once
#include <string>

#include "services/attribution/AttributionService.h"

namespace services {

class LocalAttributionService : public IAttributionService {
public:
    static inline const std::string kRevenueFile = "attribution/revenue.jsonl";  // in the user folder
    void AdRevenue(const AdRevenueRecord& record) override;
    // The line written for a record at `unixSeconds` (UTC).
    static std::string Line(const AdRevenueRecord& record, long long unixSeconds);
};

}  // namespace services
