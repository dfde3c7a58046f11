// The touch area of one colour area of the puppet: a touch asks the colouring to paint it. The
// areas are the children of the puppet's _ColorAreas, so its sibling index is its area index.
#pragma once
#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"

class ColorArea : public engine::Component, public engine::IPointerDownHandler {
public:
    int index = 0;  // area index, taken when it first runs

    void OnPointerDown(engine::PointerEventData& eventData) override;

protected:
    void Start() override;
};
