// A palette button: a finger touching or sliding onto it selects its colour with a pop whose
// pitch rises along the palette; exactly one button stands enlarged under the selector.
#pragma once
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"

class ColorButton : public engine::Component, public engine::IPointerEnterHandler {
public:
    engine::Vector3 InitScale{1, 1, 1};  // local scale when it was created
    bool scaled = false;                 // enlarged as the selected one
    int ColorIndex = 0;                  // sibling index, taken when it first runs
    bool selected = false;               // took a touch and has not been deselected since

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void SelectColor();                            // raises ColorSelected, moves the selector, grows
    void ColorSelected(int colorButtonSelected);   // another colour was chosen: shrink back

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
};
