// The children's-game rules for ads, checked against a sandbox request log. Any network's
// adapter can be held to them: each broken rule comes back as one readable line.
#pragma once
#include <string>
#include <vector>

#include "tests/support/AdRequestLog.h"

namespace testing_support {

struct AdRules {
    bool childDirected = true;          // every request carries the child-directed tag and "npa" = "1"
    bool underAgeOfConsent = false;     // and, when set, the under-age-of-consent tag
    double coldStartSeconds = 10;       // no full-screen ad shows this soon after the start
    double fullScreenInterval = 30;     // seconds from one full-screen ad's close to the next interstitial
    bool appOpenAllowed = false;        // app-open ads switched on
};

inline std::vector<std::string> CheckAdRules(const std::vector<AdLogLine>& log, const AdRules& rules) {
    std::vector<std::string> broken;
    auto at = [](const AdLogLine& l) { return " (" + l.format + " " + l.event + " at " + std::to_string(l.time) + " s)"; };
    double lastClose = -1e9;
    for (const AdLogLine& l : log) {
        if (l.event == "?") {
            broken.push_back("a log line is not a JSON object");
            continue;
        }
        if (l.event == "request") {
            if (rules.childDirected && !l.raw.value("childDirected", false)) broken.push_back("a request is not child-directed" + at(l));
            if (rules.childDirected && l.extras.value("npa", "") != "1") broken.push_back("a request lacks \"npa\" = \"1\"" + at(l));
            if (rules.underAgeOfConsent && !l.raw.value("underAgeOfConsent", false))
                broken.push_back("a request lacks the under-age-of-consent tag" + at(l));
        }
        if (l.format == "app_open" && !rules.appOpenAllowed) broken.push_back("an app-open ad is used while switched off" + at(l));
        if (!l.fullScreen()) continue;
        if (l.event == "show") {
            if (l.time < rules.coldStartSeconds) broken.push_back("a full-screen ad shows at cold start" + at(l));
            if (l.format == "interstitial" && l.time - lastClose <= rules.fullScreenInterval)
                broken.push_back("two full-screen ads within the interval" + at(l));
        }
        if (l.event == "close" && l.format != "app_open") lastClose = l.time;
    }
    return broken;
}

}  // namespace testing_support
