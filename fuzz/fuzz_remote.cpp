// Remote-config values (a server's answer or the kept file) and the analytics settings.
#include <map>

#include "fuzz/FuzzSupport.h"
#include "services/analytics/AnalyticsConfig.h"
#include "services/analytics/LocalRemoteConfigService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    const std::string text = fuzz::Text(data, size);
    std::map<std::string, std::string> values;
    (void)services::ParseRemoteValues(text, values);
    (void)services::AnalyticsConfig::FromJson(text);
    return 0;
}
