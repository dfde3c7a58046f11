// Screen: the drawing surface's size in pixels, its dpi and the safe area (the part not covered
// by notches or rounded corners; the whole screen on the desktop unless insets are given).
// It lives in core so that rendering, UI and input read it without reaching up to the platform,
// which is the one that drives it.
#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {

struct SafeAreaInsets {
    int left = 0, top = 0, right = 0, bottom = 0;   // pixels
};

class Screen {
public:
    // --- Reading ---
    static int width();
    static int height();
    static float dpi();
    static Rect safeArea();           // pixels, origin bottom-left
    static bool landscape() { return width() >= height(); }

    // --- Driving (platforms and tests) ---
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void SetSafeAreaInsets(SafeAreaInsets insets);
    static SafeAreaInsets safeAreaInsets();
    static void Reset();              // 1280x720, 96 dpi, no insets
    struct ResizedTag;
    static constexpr ContextEvent<ResizedTag, int, int> resized{};   // raised when the size changes
};

}  // namespace engine
