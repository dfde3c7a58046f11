/*
 * Turns the safe area from pixels into anchor fractions of the screen, and touches the panel only
 * when the area differs from the last one applied.
 */
#include "ads/debugger/SafeAreaResizer.h"

namespace Quorvel {

void SafeAreaResizer::Awake() {
    Panel = GetComponent<engine::RectTransform>();
    if (!Panel) {
        engine::Log::Error("SafeAreaResizer: no panel on " + gameObject()->name() + "; removed");
        engine::DestroyImmediate(gameObject());
        return;
    }
    Refresh();
}

void SafeAreaResizer::Refresh() {
    const engine::Rect safe = engine::Screen::safeArea();
    if (!(safe == LastSafeArea)) ApplySafeArea(safe);
}

void SafeAreaResizer::ApplySafeArea(engine::Rect r) {
    LastSafeArea = r;
    engine::RectTransform* panel = Panel.get();
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    if (!panel || w <= 0 || h <= 0) return;
    // On a 1080 x 2400 screen, a safe area at (0, 60) sized 1080 x 2220 gives anchors (0, 0.025)
    // and (1, 0.95).
    panel->SetAnchors({r.x / w, r.y / h}, {(r.x + r.width) / w, (r.y + r.height) / h});
}

}  // namespace Quorvel
