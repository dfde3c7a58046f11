/*
 * Appends one JSON object per call to the request log, opening and closing the file each time so
 * that a line is written out before Write returns.
 */
#include "services/mediation/AdRequestLog.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"

namespace services {

std::string AdRequestLog::Path() { return engine::Paths::InUserDir("ads/requests.jsonl"); }

void AdRequestLog::Write(const AdRequestLine& line) {
    nlohmann::json j;
    j["time"] = engine::Time::timeAsDouble();
    j["network"] = line.network;
    j["event"] = line.event;
    j["format"] = line.format;
    j["id"] = line.id;
    // Set first so that a line without extras still carries an empty object; the two optional
    // flags below are left out when unset.
    j["extras"] = nlohmann::json::object();
    for (const auto& [k, v] : line.extras) j["extras"][k] = v;
    if (line.childDirected) j["childDirected"] = *line.childDirected;
    if (line.underAgeOfConsent) j["underAgeOfConsent"] = *line.underAgeOfConsent;

    static bool warned = false;
    const std::string path = Path();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::app);
    // A folder that could not be created shows up here as a failed open, as ec is not read.
    if (!out) {
        if (!warned) engine::Log::Warning("the ad request log '" + path + "' cannot be written; requests are not recorded");
        warned = true;
        return;
    }
    out << j.dump() << '\n';
}

}  // namespace services
