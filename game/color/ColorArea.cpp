/*
 * Reports a touch to the hub as the area's sibling index; without a hub nothing happens.
 */
#include "game/color/ColorArea.h"

#include "game/shell/EventsManager.h"

void ColorArea::Start() { index = transform()->GetSiblingIndex(); }

void ColorArea::OnPointerDown(engine::PointerEventData&) {
    if (EventsManager* hub = EventsManager::Instance.get()) hub->AreaSelected.Raise(index);
}
