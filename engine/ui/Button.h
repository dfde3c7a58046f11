// Button: a control that raises onClick when tapped (a press and release on it with no drag).
// While pressed it tints its target graphic and squashes a little; on release it wobbles back.
#pragma once
#include "engine/core/Event.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    Event<> onClick;

    // --- State ---
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, and every canvas group above lets it be.
    bool IsInteractable() const;

    // --- Look ---
    Graphic* targetGraphic() const;            // defaults to the Graphic on the same object
    void SetTargetGraphic(Graphic* g);
    ColorBlock colors;
    bool wobble = true;                        // squash on press, wobble on release
    float wobbleScale() const { return scale_; }  // the drawn scale right now (1 at rest)

    // --- Pointer handlers ---
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    bool WantsUpdate() const override { return true; }  // eases its tint and wobble

protected:
    void OnDisable() override;
    void Update() override;

private:
    void ApplyTint();
    bool interactable_ = true;
    bool pressed_ = false, hovered_ = false;
    Ref<Graphic> target_;
    float scale_ = 1, velocity_ = 0;
};

}  // namespace engine
