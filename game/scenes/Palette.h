// The art guide's colours by name, for everything a scene builder tints or clears with.
#pragma once
#include "engine/core/Math.h"

namespace Palette {

constexpr engine::Color Hex(unsigned rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.f, static_cast<float>((rgb >> 8) & 0xFF) / 255.f,
            static_cast<float>(rgb & 0xFF) / 255.f, alpha};
}
// The same colour with another alpha (veils, washes, faded labels).
constexpr engine::Color WithAlpha(engine::Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

inline constexpr engine::Color Outline = Hex(0x2B2340);    // every character's and prop's outline, and the ink of texts
inline constexpr engine::Color Sky = Hex(0x8FD3FF);        // top of the sky; the cameras' clear colour
inline constexpr engine::Color SkyLow = Hex(0xD8F3FF);     // the sky at the horizon
inline constexpr engine::Color Grass = Hex(0x7BC96F);
inline constexpr engine::Color Earth = Hex(0xB07A4A);      // top soil
inline constexpr engine::Color EarthMid = Hex(0x8A5A35);
inline constexpr engine::Color EarthDeep = Hex(0x5E3B22);
inline constexpr engine::Color Sand = Hex(0xF2D38B);
inline constexpr engine::Color SandShade = Hex(0xE3BF6E);  // the deeper sand under the dig's base
inline constexpr engine::Color Bone = Hex(0xFFF4DC);
inline constexpr engine::Color UiYellow = Hex(0xFFC83D);
inline constexpr engine::Color UiGreen = Hex(0x5DD39E);
inline constexpr engine::Color UiRed = Hex(0xFF6B6B);
inline constexpr engine::Color UiBlue = Hex(0x4D9DE0);

}  // namespace Palette
