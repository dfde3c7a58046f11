/*
 * Supplies the attribution service of the current engine context and writes revenue records to
 * disk. The first request in a context makes a LocalAttributionService unless another was
 * installed. AdRevenue reads the clock and passes the time to Line, which therefore gives the same
 * text for the same record and time.
 */
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "services/attribution/AttributionService.h"
#include "services/attribution/LocalAttributionService.h"

namespace services {

namespace {
struct AttributionSlot {
    std::shared_ptr<IAttributionService> service;
};
std::shared_ptr<IAttributionService>& Slot() { return engine::Context::Current().Get<AttributionSlot>().service; }

// For example 0 gives 1970-01-01T00:00:00Z, 20 characters, which fits the buffer with its
// terminator.
std::string UtcText(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
}  // namespace

std::shared_ptr<IAttributionService> AttributionServices::attribution() {
    auto& s = Slot();
    if (!s) s = std::make_shared<LocalAttributionService>();
    return s;
}
// Installing null has the effect of Reset: the next attribution() call makes the local service.
void AttributionServices::Install(std::shared_ptr<IAttributionService> service) { Slot() = std::move(service); }
void AttributionServices::Reset() { Slot().reset(); }

std::string LocalAttributionService::Line(const AdRevenueRecord& r, long long unixSeconds) {
    // The ordered type writes the members in the order they are set; plain json would sort them by
    // name.
    nlohmann::ordered_json j;
    j["platform"] = r.adPlatform;
    j["network"] = r.networkName;
    j["format"] = r.adType;
    j["value"] = r.revenue;
    j["currency"] = r.currency;
    j["time"] = UtcText(unixSeconds);
    // Invalid UTF-8 in a name is replaced; the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LocalAttributionService::AdRevenue(const AdRevenueRecord& record) {
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::filesystem::path path = engine::Paths::InUserDir(kRevenueFile);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // A file that did not open skips the write and still reaches the warning below.
    if (out) out << Line(record, now) << '\n';
    if (!out) engine::Log::Warning("Ad revenue could not be written to " + kRevenueFile + "; record skipped");
}

}  // namespace services
