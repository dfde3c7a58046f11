// Reads an ad network sandbox's request log (one JSON object a line) for tests.
#pragma once
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

struct AdLogLine {
    double time = 0;
    std::string network, event, format, id;
    nlohmann::json extras = nlohmann::json::object();
    nlohmann::json raw;
    bool fullScreen() const { return format != "banner"; }
};

// Every line of the log at `path`; a line that is not a JSON object is kept with event "?".
inline std::vector<AdLogLine> ReadAdLog(const std::string& path) {
    std::vector<AdLogLine> out;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        if (text.empty()) continue;
        AdLogLine l;
        l.raw = nlohmann::json::parse(text, nullptr, false);
        if (!l.raw.is_object()) {
            l.event = "?";
            out.push_back(l);
            continue;
        }
        l.time = l.raw.value("time", 0.0);
        l.network = l.raw.value("network", "");
        l.event = l.raw.value("event", "");
        l.format = l.raw.value("format", "");
        l.id = l.raw.value("id", "");
        if (l.raw.contains("extras")) l.extras = l.raw["extras"];
        out.push_back(l);
    }
    return out;
}

inline int CountAdLog(const std::vector<AdLogLine>& log, const std::string& event, const std::string& format) {
    int n = 0;
    for (const auto& l : log) n += l.event == event && l.format == format;
    return n;
}

}  // namespace testing_support
