// The overlay template "AdsManagerDebugger": a panel inside the safe area with the log area and
// the test buttons (low memory, stall, clear and, when a test scene is given, a button to it).
// The manager instantiates it at start when its m_enableDebugger is set.
#pragma once
#include <string>

namespace Quorvel {

struct AdsDebuggerTemplateSettings {
    std::string testSceneName;  // empty: no test-scene button
    int sortingOrder = 30000;   // above every canvas of the game
};

void RegisterAdsDebuggerTemplate(const AdsDebuggerTemplateSettings& settings = {});

}  // namespace Quorvel
