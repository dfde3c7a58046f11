// The sandbox networks' request log, ads/requests.jsonl in the user folder: one JSON object a
// line with the time (seconds of game time), the network, the event (request, loaded, failed,
// show, close, click, reward, paid), the format (banner, interstitial, rewarded,
// rewarded_interstitial, app_open), the ad id, the request's extras and, on requests, whether
// it was child-directed and treated as under the age of consent. Tests read it to prove what
// left the app. Both sandbox networks write it through here, so its lines have one shape.
#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace services {

struct AdRequestLine {
    std::string network;
    std::string event;
    std::string format;
    std::string id;
    std::map<std::string, std::string> extras;
    std::optional<bool> childDirected;      // requests only
    std::optional<bool> underAgeOfConsent;  // requests only
    nlohmann::json more;                    // further fields of the event (error, paid value…)
};

class AdRequestLog {
public:
    // Appends at Path() with the game's time now. A failed write is logged once and skipped.
    static void Write(const AdRequestLine& line);
    // Appends at `path` with the given time; any thread (callers serialise writes to one path).
    static void Append(const std::string& path, const AdRequestLine& line, double time);
    static std::string Path();  // ads/requests.jsonl in the user folder
};

}  // namespace services
