// The device-health analytics events: "low_memory" and "ANR". Whoever hears of a low-memory
// notice or a stall calls these; they log through FirebaseManager::Instance and do nothing
// when there is no manager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/analytics/AnalyticsService.h"

// What the host tells about the device (the host bridge implements it).
class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    virtual std::int64_t systemMemoryMegabytes() const = 0;  // total system memory
    virtual std::string deviceModel() const = 0;
};

namespace DeviceHealthEvents {

// Megabytes as whole gigabytes: megabytes * (1/1024) as a 32-bit float, to the nearest whole
// number with halves going to the even one, as decimal text (2560 -> "2", 3072 -> "3", 3584 -> "4").
std::string MemoryGigabytesText(std::int64_t megabytes);

// "memory", "model", "action" = "none", in that order.
std::vector<services::Parameter> LowMemoryParameters(const IDeviceInfo& device);

// Logs "low_memory"; false when there is no FirebaseManager.
bool LogLowMemory(const IDeviceInfo& device);
// Logs "ANR" with "count" = the stalls recorded on this device, the new one included; false
// when there is no FirebaseManager.
bool LogAnr(int count);

}  // namespace DeviceHealthEvents
