// The on-screen log of the ads library for tests on devices: every line the manager and the
// adapters log, time-stamped and coloured by ad format, with buttons that provoke a low-memory
// report and a stall. It exists only when the manager's m_enableDebugger is set.
//
// Index
//   Settings     the log area, the stall button, the kept lines
//   Log          DebugPrint, ClearDebug, OnAdsLog, GetTextColorString
//   Time stamps  GetTimeString, TimeInt2String
//   Test buttons ForceLowMemory, ANR
#pragma once
#include <string>

#include "ads/adapters/IAdsSystem.h"
#include "engine/core/Core.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Quorvel {

class AdsDebugger : public engine::Component {
public:
    static inline const std::string TEMPLATE_NAME = "AdsManagerDebugger";

    // --- Settings (the overlay's) ---
    engine::Ref<engine::Text> m_debugTexts;  // rich text with colour tags
    engine::Ref<engine::Button> ANRButton;
    // The oldest lines go once there are more than this, so a long session keeps showing the
    // newest ones and the text does not grow without end.
    int m_maxLines = 40;

    // --- Log ---
    void DebugPrint(const std::string& text, bool eraseFirst);
    void ClearDebug();
    void OnAdsLog(const std::string& log, AdLogContext context);
    static std::string GetTextColorString(AdLogContext context);

    // --- Time stamps ---
    static std::string GetTimeString(double timeInSeconds);  // "hh:mm:ss", hours within a day
    static std::string TimeInt2String(int value);            // a leading "0" up to 9

    // --- Test buttons ---
    void ForceLowMemory();
    void ANR();

protected:
    void Start() override;
    void OnEnable() override;
};

}  // namespace Quorvel
