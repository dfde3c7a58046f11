/*
 * Combines the settings of the canvas groups on an object and its ancestors. The three queries
 * share Walk and differ only in what they accumulate.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Visits active groups from the object upwards. It ends when f returns false or after a group that
// ignores its parents.
template <typename F> void Walk(const GameObject* g, F&& f) {
    for (const GameObject* o = g; o; o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr) {
        for (auto& c : o->components())
            if (auto* cg = dynamic_cast<const CanvasGroup*>(c.get()); cg && cg->isActiveAndEnabled()) {
                if (!f(*cg)) return;
                if (cg->ignoreParentGroups) return;
            }
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* g) {
    float a = 1;
    Walk(g, [&](const CanvasGroup& cg) { a *= cg.alpha(); return true; });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject* g) {
    bool on = true;
    // One blocking group settles the answer, so returning false ends the walk early.
    Walk(g, [&](const CanvasGroup& cg) { on = on && cg.interactable; return on; });
    return on;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* g) {
    bool on = true;
    Walk(g, [&](const CanvasGroup& cg) { on = on && cg.blocksRaycasts; return on; });
    return on;
}

}  // namespace engine
