// The sandbox networks' request log, ads/requests.jsonl in the user folder: one JSON object a
// line with the time (seconds since start), the network, the event (request, loaded, failed,
// show, close, click, reward, paid), the format (banner, interstitial, rewarded,
// rewarded_interstitial, app_open), the ad id, the request's extras and, on requests, whether
// it was child-directed and treated as under the age of consent. Tests read it to prove what
// left the app.
#pragma once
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
};

class AdRequestLog {
public:
    static void Write(const AdRequestLine& line);  // a failed write is logged once and skipped
    static std::string Path();                     // ads/requests.jsonl in the user folder
};

}  // namespace services
