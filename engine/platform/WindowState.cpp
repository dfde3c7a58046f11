/*
 * Stores the window's size, position and full-screen flag as integer preferences, and adjusts a
 * state to a list of displays. Loading does no fitting, so a caller must pass the loaded state
 * through FitWindowState to have it limited.
 */
#include "engine/platform/WindowState.h"

#include <algorithm>

#include "engine/storage/Preferences.h"

namespace engine {

WindowState LoadWindowState(const WindowState& defaults) {
    WindowState s = defaults;
    // Width and height together mark a stored state: if either is missing, the defaults are
    // returned whole and any stored position or full-screen flag is ignored.
    if (!Preferences::HasKey("window.width") || !Preferences::HasKey("window.height")) return s;
    s.width = Preferences::GetInt("window.width", defaults.width);
    s.height = Preferences::GetInt("window.height", defaults.height);
    s.hasPosition = Preferences::HasKey("window.x") && Preferences::HasKey("window.y");
    s.x = Preferences::GetInt("window.x", 0);
    s.y = Preferences::GetInt("window.y", 0);
    s.fullscreen = Preferences::GetInt("window.fullscreen", 0) != 0;
    return s;
}

void StoreWindowState(const WindowState& s) {
    Preferences::SetInt("window.width", s.width);
    Preferences::SetInt("window.height", s.height);
    if (s.hasPosition) {
        Preferences::SetInt("window.x", s.x);
        Preferences::SetInt("window.y", s.y);
    } else {
        // Loading tests whether these keys exist, so stale ones would bring back an old position.
        Preferences::DeleteKey("window.x");
        Preferences::DeleteKey("window.y");
    }
    Preferences::SetInt("window.fullscreen", s.fullscreen ? 1 : 0);
}

WindowState FitWindowState(WindowState s, const std::vector<WindowRect>& displays, int minWidth, int minHeight) {
    int maxW = 0, maxH = 0;
    for (const WindowRect& d : displays) {
        maxW = std::max(maxW, d.w);
        maxH = std::max(maxH, d.h);
    }
    if (maxW > 0) s.width = std::min(s.width, maxW);
    if (maxH > 0) s.height = std::min(s.height, maxH);
    // The minimum comes last and wins over the display: minimum 640 on a 600-wide display gives
    // 640.
    s.width = std::max(s.width, minWidth);
    s.height = std::max(s.height, minHeight);
    if (!s.hasPosition) return s;
    // The title bar (the window's top strip) must be reachable on some display.
    constexpr int kGrip = 48;  // pixels of the top edge that must show
    bool visible = false;
    for (const WindowRect& d : displays) {
        const int left = std::max(s.x, d.x), right = std::min(s.x + s.width, d.x + d.w);
        const bool topInside = s.y >= d.y && s.y + kGrip <= d.y + d.h;
        // A 1280-wide window at x = -1240 shows 40 columns on a display starting at 0, too few to
        // count.
        if (topInside && right - left >= kGrip) visible = true;
    }
    if (!visible) s.hasPosition = false;
    return s;
}

}  // namespace engine
