// VerticalLayoutGroup: stacks the active children's rectangles top to bottom inside this
// rectangle, with padding and spacing. Runs with the canvas layout every frame.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace engine {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class VerticalLayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperCenter;  // where the stack sits, and children across
    bool childControlWidth = false;       // set children's widths to the free width
    bool childControlHeight = false;      // set children's heights to their preferred heights
    bool childForceExpandWidth = true;    // with control: fill the width
    bool childForceExpandHeight = false;  // share leftover height among children

    void Apply();                         // lays the children out now
    float preferredHeight() const;        // padding + children + spacing
};

}  // namespace engine
