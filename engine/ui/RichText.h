// Rich-text colour tags: <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name> ... </color>,
// nestable. A tag that does not parse, or a closing tag with nothing open, stays as text; a tag
// left open colours the rest of the string.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct TextRun {
    std::string text;
    Color color;
};

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor);
std::string StripRichText(std::string_view text);

}  // namespace engine
