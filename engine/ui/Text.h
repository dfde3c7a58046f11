// Text: a label in a rounded friendly font, aligned in its rectangle, wrapped at its width, with
// optional rich-text colour tags (see RichText.h). Glyphs are rasterised at the size they show
// on screen into shared glyph pages, so a whole canvas of text costs a batch or two.
#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
public:
    Text();

    // --- Content ---
    const std::string& text() const { return text_; }
    void SetText(std::string t);
    bool richText = true;

    // --- Look (canvas units) ---
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s);
    FontStyle fontStyle = FontStyle::Bold;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1;

    // --- Measures (canvas units) ---
    float preferredWidth() const;     // the widest line without wrapping
    float preferredHeight() const;    // height of all lines, wrapped at the current width
    int lineCount() const;            // after wrapping at the current width

    void Render(DrawList& list) override;

    // One laid-out glyph (exposed for tests): canvas-local pen position and colour.
    struct Glyph {
        std::uint32_t codepoint;
        float x, y;        // baseline pen position, local units from the rect's top-left, y down
        Color color;       // the tag's colour when tagged
        bool tagged;       // coloured by a rich-text tag (else the text's colour)
        int line;
    };
    const std::vector<Glyph>& LayoutGlyphs() const;

private:
    struct Laid {
        std::vector<Glyph> glyphs;
        std::vector<float> lineWidths;   // local units
        float ascent = 0, unitsPerPixel = 1, height = 0;
        int pixelSize = 0;
    };
    void LayoutInto(Laid& out, float pixelScale, bool wrap, float width, float height) const;
    const Laid& Current(float pixelScale) const;
    float MeasureScale() const;
    std::string text_;
    int fontSize_ = 40;
    mutable Laid laid_;
    mutable std::string laidText_;
    mutable float laidWidth_ = -1, laidHeight_ = -1, laidScale_ = -1;
    mutable int laidSize_ = -1, laidFlags_ = -1;
};

}  // namespace engine
