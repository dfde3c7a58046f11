/*
 * Turns the screen's safe area from pixels into the panel's anchors, once on waking and then in
 * each frame whose area differs from the last one applied.
 */
#include "game/parental/SafeAreaParental.h"

#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

void SafeAreaParental::Awake() {
    RectTransform* r = GetComponent<RectTransform>();
    if (!r) {
        Debug::LogError("SafeAreaParental: cannot apply the safe area — no RectTransform found on '" + gameObject()->name() +
                        "'; put this component on a UI element");
        engine::Destroy(gameObject());
        return;
    }
    Panel = Ref<RectTransform>(r);
    Refresh();
}

void SafeAreaParental::Update() { Refresh(); }

void SafeAreaParental::Refresh() {
    const Rect r = Screen::safeArea();
    if (!(r == LastSafeArea)) ApplySafeArea(r);
}

void SafeAreaParental::ApplySafeArea(Rect r) {
    LastSafeArea = r;
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // An axis that does not conform spans the whole screen, with anchors 0 and 1.
    if (!ConformX) {
        r.x = 0;
        r.width = w;
    }
    if (!ConformY) {
        r.y = 0;
        r.height = h;
    }
    RectTransform* panel = Panel.get();
    if (!panel || w <= 0 || h <= 0) return;
    // On a screen 1000 pixels wide, an area from 50 to 950 gives anchors 0.05 and 0.95.
    panel->SetAnchors({r.x / w, r.y / h}, {(r.x + r.width) / w, (r.y + r.height) / h});
}
