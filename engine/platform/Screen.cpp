/*
 * Keeps the game area's size, DPI and safe-area insets as values shared through static calls.
 * SetSize raises resized after both dimensions are stored, and not when nothing changed; Reset
 * restores the defaults without raising it.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

namespace engine {
namespace {
int g_w = 1280, g_h = 720;
float g_dpi = 96;
SafeAreaInsets g_insets;
}  // namespace

int Screen::width() { return g_w; }
int Screen::height() { return g_h; }
float Screen::dpi() { return g_dpi; }

Rect Screen::safeArea() {
    // Oversized insets end in an empty area, not a negative one: 800 and 700 on a 1280 width give
    // 0.
    const float l = float(std::clamp(g_insets.left, 0, g_w)), r = float(std::clamp(g_insets.right, 0, g_w));
    const float t = float(std::clamp(g_insets.top, 0, g_h)), b = float(std::clamp(g_insets.bottom, 0, g_h));
    return {l, b, std::max(0.0f, g_w - l - r), std::max(0.0f, g_h - t - b)};
}

void Screen::SetSize(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == g_w && h == g_h) return;
    g_w = w;
    g_h = h;
    resized.Raise(w, h);
}

void Screen::SetDpi(float dpi) { g_dpi = dpi > 1 ? dpi : 96; }
void Screen::SetSafeAreaInsets(SafeAreaInsets i) { g_insets = i; }
SafeAreaInsets Screen::safeAreaInsets() { return g_insets; }

void Screen::Reset() {
    g_w = 1280;
    g_h = 720;
    g_dpi = 96;
    g_insets = {};
}

}  // namespace engine
