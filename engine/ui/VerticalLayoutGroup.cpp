/*
 * Stacks child rectangles from the top down and reports the height such a stack needs. Measuring
 * and placing both walk the active children through ForChildren and take heights by the same
 * childControlHeight rule, so they agree. Apply reads the group's own rectangle but writes only to
 * the children's.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// The order decides: a text's height wins over a nested group's, which recurses through
// preferredHeight, and the current size comes last.
float PreferredHeightOf(GameObject* g) {
    if (auto* t = g->GetComponent<Text>()) return t->preferredHeight();
    if (auto* l = g->GetComponent<VerticalLayoutGroup>()) return l->preferredHeight();
    if (auto* rt = g->GetComponent<RectTransform>()) return rt->size().y;
    return 0;
}
template <typename F> void ForChildren(const Component* self, F&& f) {
    for (Transform* ch : self->transform()->children()) {
        GameObject* g = ch->gameObject();
        if (!g->activeInHierarchy()) continue;
        if (auto* rt = g->GetComponent<RectTransform>()) f(g, rt);
    }
}
}  // namespace

float VerticalLayoutGroup::preferredHeight() const {
    float h = padding.top + padding.bottom;
    int n = 0;
    ForChildren(this, [&](GameObject* g, RectTransform* rt) {
        h += childControlHeight ? PreferredHeightOf(g) : rt->size().y;
        ++n;
    });
    return h + spacing * float(std::max(0, n - 1));
}

void VerticalLayoutGroup::Apply() {
    auto* self = gameObject()->GetComponent<RectTransform>();
    if (!self) return;
    const Rect r = self->rect();
    const float innerW = r.width - padding.left - padding.right;
    const float innerH = r.height - padding.top - padding.bottom;
    std::vector<std::pair<RectTransform*, float>> kids;
    float used = 0;
    ForChildren(this, [&](GameObject* g, RectTransform* rt) {
        float h = childControlHeight ? PreferredHeightOf(g) : rt->size().y;
        kids.push_back({rt, h});
        used += h;
    });
    // Stops an empty list before kids.size() - 1, which is unsigned and would wrap round.
    if (kids.empty()) return;
    used += spacing * float(kids.size() - 1);
    float extra = 0;
    // With 100 free, children of 20 and 30 and spacing 10, used is 60, so each child gains 20 and
    // the stack fills the height.
    if (childControlHeight && childForceExpandHeight && used < innerH) {
        extra = (innerH - used) / float(kids.size());
        used = innerH;
    }
    const int a = static_cast<int>(childAlignment);
    // The value is read as a grid with three columns: 5 gives 0.5 down and 1 across.
    const float vAlign = a < 3 ? 0 : (a < 6 ? 0.5f : 1);
    const float hAlign = (a % 3) * 0.5f;
    float y = r.yMax() - padding.top - (innerH - used) * vAlign;   // top of the next child
    for (auto& [rt, h0] : kids) {
        const float h = h0 + extra;
        float w = rt->size().x;
        if (childControlWidth) w = childForceExpandWidth ? innerW : std::min(w, innerW);
        // Children are placed by their top-left corner in this rectangle's space.
        const float x = r.xMin() + padding.left + (innerW - w) * hAlign;
        rt->anchorMin_ = rt->anchorMax_ = {0, 1};
        rt->sizeDelta_ = {w, h};
        // A 100 by 40 child in the top-left corner with pivot (0.5, 0.5) gets position (50, -20).
        const Vector2 pv = rt->pivot();
        // Anchored position relative to the parent's top-left corner.
        rt->anchoredPosition_ = {x - r.xMin() + w * pv.x, (y - r.yMax()) - h * (1 - pv.y)};
        rt->placed_ = false;
        y -= h + spacing;
    }
}

}  // namespace engine
