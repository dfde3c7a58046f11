// The desktop window's size, position and full-screen state, remembered between runs in the
// preferences. Kept apart from the SDL back end so the rules are testable without a display.
#pragma once
#include <vector>

namespace engine {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;   // pixels, desktop coordinates
};

struct WindowState {
    int width = 1280;                 // pixels
    int height = 720;
    bool hasPosition = false;         // false: let the desktop centre the window
    int x = 0, y = 0;                 // top-left corner, desktop coordinates
    bool fullscreen = false;
};

// --- Remembering (preference keys "window.*") ---
WindowState LoadWindowState(const WindowState& defaults);   // defaults for what was never stored
void StoreWindowState(const WindowState& state);

// --- Fitting ---
// Keeps a remembered window usable on today's displays: no smaller than the minimum, no larger
// than the largest display, and with its title bar on some display (a window remembered on a
// monitor that is gone is centred again).
WindowState FitWindowState(WindowState state, const std::vector<WindowRect>& displays, int minWidth, int minHeight);

}  // namespace engine
