/*
 * Turns one ad event into a single line of JSON and appends it to a file. Write supplies the
 * user-folder path and the game time; Append does the work and opens the file anew for each line.
 */
#include "services/adlog/AdRequestLog.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/core/Core.h"

namespace services {

std::string AdRequestLog::Path() { return engine::Paths::InUserDir("ads/requests.jsonl"); }

void AdRequestLog::Write(const AdRequestLine& line) {
    const std::string path = Path();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Append(path, line, engine::Time::timeAsDouble());
}

void AdRequestLog::Append(const std::string& path, const AdRequestLine& line, double time) {
    nlohmann::json j;
    j["time"] = time;
    j["network"] = line.network;
    j["event"] = line.event;
    j["format"] = line.format;
    j["id"] = line.id;
    j["extras"] = nlohmann::json::object();
    for (const auto& [k, v] : line.extras) j["extras"][k] = v;
    // An unset flag leaves its key out, so absent and false stay distinct.
    if (line.childDirected) j["childDirected"] = *line.childDirected;
    if (line.underAgeOfConsent) j["underAgeOfConsent"] = *line.underAgeOfConsent;
    // Copied last: a field here named like one above, such as "id", replaces it.
    if (line.more.is_object())
        for (const auto& [k, v] : line.more.items()) j[k] = v;

    // Shared by all paths and threads, so one failure silences later warnings.
    static std::atomic<bool> warned{false};
    std::ofstream out(path, std::ios::app);
    if (!out) {
        if (!warned.exchange(true))
            engine::Log::Warning("the ad request log '" + path + "' cannot be written; requests are not recorded");
        return;
    }
    out << j.dump() << '\n';
}

}  // namespace services
