// The finish button of the colouring: a touch shrinks it away and then starts the end.
#pragma once
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"

class ColorDoneButton : public engine::Component, public engine::IPointerDownHandler {
public:
    void OnPointerDown(engine::PointerEventData& eventData) override;

protected:
    void OnEnable() override { shrinking_ = false; }

private:
    bool shrinking_ = false;  // a second touch while it shrinks changes nothing
};
