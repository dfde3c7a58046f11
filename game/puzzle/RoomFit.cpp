#include "game/puzzle/RoomFit.h"

#include <algorithm>

#include "engine/core/Screen.h"

using namespace engine;

float RoomFit::HalfWidth() {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float aspect = h > 0 ? w / h : 16.0f / 9.0f;
    return 5 * std::clamp(aspect, kMinAspect, kMaxAspect);  // the camera shows 5 units above and below
}

void RoomFit::Fit() {
    const float hw = HalfWidth();
    if (hw == fitted_) return;
    for (const Anchor& a : anchors) {
        Transform* t = a.t.get();
        if (!t) continue;
        Vector3 p = t->localPosition();
        // The first fit places; later ones shift by the change, keeping any move in progress.
        p.x = fitted_ == 0 ? a.share * hw + a.offset : p.x + a.share * (hw - fitted_);
        t->SetLocalPosition(p);
    }
    fitted_ = hw;
}
