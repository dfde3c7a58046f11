// The rating pieces of the main menu: the small rating button beside the parents' door, the
// rating runner, and the prompt (five stars; rate, a cross, a crossed-out bell).
#pragma once

// Adds them to every main menu (call from RegisterGameScenes, after the parental parts).
void RegisterRateParts();

namespace RateNames {
inline constexpr const char* kMenuButton = "MainMenuRateButton";
inline constexpr const char* kRunner = "RateNativo";
inline constexpr const char* kCanvas = "RateCanvas";
inline constexpr const char* kPanel = "RatePanel";
inline constexpr const char* kRate = "RateButton";
inline constexpr const char* kClose = "RateClose";
inline constexpr const char* kNever = "RateNever";
}  // namespace RateNames
