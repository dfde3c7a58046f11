/*
 * Keeps surface size, dpi and insets in the current context; size and dpi are corrected when set,
 * insets when the safe area is read.
 */
#include "engine/core/Screen.h"

#include <algorithm>

#include "engine/core/Context.h"

namespace engine {
namespace {
struct ScreenState {
    int w = 1280, h = 720;
    float dpi = 96;
    SafeAreaInsets insets;
};
ScreenState& S() { return Context::Current().Get<ScreenState>(); }
}  // namespace

int Screen::width() { return S().w; }
int Screen::height() { return S().h; }
float Screen::dpi() { return S().dpi; }

Rect Screen::safeArea() {
    // Each inset is clamped by itself to the surface. At 1280x720 with left 40, right 40 and
    // bottom 20, the result is {40, 20, 1200, 700}.
    const float l = float(std::clamp(S().insets.left, 0, S().w)), r = float(std::clamp(S().insets.right, 0, S().w));
    const float t = float(std::clamp(S().insets.top, 0, S().h)), b = float(std::clamp(S().insets.bottom, 0, S().h));
    return {l, b, std::max(0.0f, S().w - l - r), std::max(0.0f, S().h - t - b)};
}

void Screen::SetSize(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == S().w && h == S().h) return;
    S().w = w;
    S().h = h;
    // Raised after both fields are stored, so handlers read the new size.
    resized.Raise(w, h);
}

void Screen::SetDpi(float dpi) { S().dpi = dpi > 1 ? dpi : 96; }
void Screen::SetSafeAreaInsets(SafeAreaInsets i) { S().insets = i; }
SafeAreaInsets Screen::safeAreaInsets() { return S().insets; }

void Screen::Reset() {
    S().w = 1280;
    S().h = 720;
    S().dpi = 96;
    S().insets = {};
}

}  // namespace engine
