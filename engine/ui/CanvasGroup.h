// CanvasGroup: fades, disables or makes click-through a whole UI subtree at once.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable = true;        // controls below react to input
    bool blocksRaycasts = true;      // graphics below can be hit
    bool ignoreParentGroups = false; // groups above have no say below this one

    // Combined effect of the groups over an object (1/true when none).
    static float EffectiveAlpha(const GameObject* g);
    static bool EffectiveInteractable(const GameObject* g);
    static bool EffectiveBlocksRaycasts(const GameObject* g);

private:
    float alpha_ = 1;
};

}  // namespace engine
