/*
 * Builds the parameters of the device-health events and hands them to the FirebaseManager. The
 * returned bool tells only that a manager existed, not that the event was sent, since the manager
 * queues events until it is ready.
 */
#include "game/analytics/DeviceHealthEvents.h"

#include <cmath>

#include "game/analytics/FirebaseManager.h"

namespace DeviceHealthEvents {

std::string MemoryGigabytesText(std::int64_t megabytes) {
    const float gigabytes = static_cast<float>(megabytes) * (1.0f / 1024.0f);
    const double below = std::floor(static_cast<double>(gigabytes));
    const double fraction = static_cast<double>(gigabytes) - below;
    double rounded = below;
    // An exact half goes up only from an odd number: 1536 MB is 1.5 and gives 2, while 512 MB is
    // 0.5 and gives 0.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1;
    return std::to_string(static_cast<long long>(rounded));
}

std::vector<services::Parameter> LowMemoryParameters(const IDeviceInfo& device) {
    return {{"memory", MemoryGigabytesText(device.systemMemoryMegabytes())},
            {"model", device.deviceModel()},
            {"action", "none"}};
}

bool LogLowMemory(const IDeviceInfo& device) {
    if (!FirebaseManager::Instance) return false;
    FirebaseManager::Instance->LogEvent("low_memory", LowMemoryParameters(device));
    return true;
}

bool LogAnr(int count) {
    if (!FirebaseManager::Instance) return false;
    FirebaseManager::Instance->LogEvent("ANR", "count", std::to_string(count));
    return true;
}

}  // namespace DeviceHealthEvents
