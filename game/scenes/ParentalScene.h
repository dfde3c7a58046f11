// The parental area on the main menu: the small door in a top corner and the overlay with the
// year gate and the parents' menu (ParentalGate, ParentalController, the texts' container).
#pragma once

// Adds the door and the overlay to every main menu (call from RegisterGameScenes).
void RegisterParentalParts();

namespace ParentalNames {
inline constexpr const char* kDoor = "ParentalButton";
inline constexpr const char* kCanvas = "ParentalCanvas";
inline constexpr const char* kPanel = "ParentalPanel";
inline constexpr const char* kNumeros = "Numeros";
inline constexpr const char* kInfo = "Info";
}  // namespace ParentalNames
