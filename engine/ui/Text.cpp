/*
 * Lays out a label into positioned glyphs and draws them as textured quads. Current keeps the last
 * layout and calls LayoutInto again only when the text, rectangle, font size, scale or a layout
 * option changes. Layout measures in pixels of the font face chosen for the on-screen size and
 * converts to local units, so Render must draw with that same face. The measuring methods share
 * this cached layout, except preferredWidth, which lays out without wrapping into a temporary.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"

namespace engine {

Text::Text() { raycastTarget = true; }

void Text::SetText(std::string t) { text_ = std::move(t); }
// The lower bound keeps the units-per-pixel ratio in LayoutInto above zero.
void Text::SetFontSize(int s) { fontSize_ = std::clamp(s, 1, 512); }

float Text::MeasureScale() const {
    // Reusing the last scale lets measuring between frames hit the cache instead of forcing a new
    // layout; the canvas scale serves only before the first one.
    if (laidScale_ > 0) return laidScale_;
    Canvas* c = canvas();
    return c ? c->scaleFactor() : 1;
}

void Text::LayoutInto(Laid& out, float pixelScale, bool wrap, float width, float height) const {
    out.glyphs.clear();
    out.lineWidths.clear();
    out.height = 0;
    // Size 40 at scale 0.5 picks a 20 pixel face with 2 local units per pixel. When rounding or
    // the clamp changes the pixel size, the ratio makes up for it and the text keeps its local
    // size.
    const int px = std::clamp(static_cast<int>(std::lround(fontSize_ * pixelScale)), 1, 512);
    FontFace* face = FontFace::Get(fontStyle, px);
    if (!face) return;
    const float inv = float(fontSize_) / float(px);   // local units per face pixel
    out.unitsPerPixel = inv;
    out.ascent = face->ascent() * inv;
    out.pixelSize = px;

    struct Ch { std::uint32_t cp; Color color; bool tagged; };
    // Runs are flattened into one list so that kerning and line breaks work across colour tags.
    std::vector<Ch> chars;
    auto add = [&](const std::string& s, Color c, bool tagged) {
        for (std::size_t i = 0; i < s.size();) chars.push_back({NextCodepoint(s, i), c, tagged});
    };
    if (richText) {
        // Marks untagged text, whose real colour is filled in by Render; a change of the label's
        // colour therefore needs no new layout.
        const Color sentinel{-1, -1, -1, -1};
        for (auto& run : ParseRichText(text_, sentinel)) add(run.text, run.color, !(run.color == sentinel));
    } else {
        add(text_, Color::white(), false);
    }

    const float limit = width / inv;   // face pixels
    struct Line { std::size_t begin, end; float width; };
    std::vector<Line> lines;
    auto advanceOf = [&](std::size_t i) {
        float k = i > 0 ? face->Kerning(chars[i - 1].cp, chars[i].cp) : 0;
        return k + face->Glyph(chars[i].cp).advance;
    };
    // Trailing spaces do not count, so they cannot shift centred or right-aligned lines.
    auto trimmedWidth = [&](std::size_t b, std::size_t e) {
        while (e > b && chars[e - 1].cp == ' ') --e;
        float w = 0;
        for (std::size_t i = b; i < e; ++i) w += (i == b ? face->Glyph(chars[i].cp).advance : advanceOf(i));
        return w;
    };
    std::size_t start = 0, i = 0;
    float pen = 0;
    std::size_t lastSpace = SIZE_MAX;
    while (i < chars.size()) {
        const std::uint32_t cp = chars[i].cp;
        if (cp == '\n') {
            lines.push_back({start, i, trimmedWidth(start, i)});
            start = ++i;
            pen = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        float adv = i == start ? face->Glyph(cp).advance : advanceOf(i);
        // Spaces may hang over the edge, and a line's first glyph is accepted even when it is too
        // wide, so a very narrow rectangle still makes progress. The half pixel absorbs rounding.
        if (wrap && cp != ' ' && i > start && pen + adv > limit + 0.5f) {
            // Breaks at the last space, or inside the word if there is none. With advances of 10
            // and a limit of 40, "ab cd" overflows at 'd', the line becomes "ab", and measuring
            // restarts at 'c'.
            std::size_t cut = lastSpace != SIZE_MAX && lastSpace >= start ? lastSpace : i;
            lines.push_back({start, cut, trimmedWidth(start, cut)});
            start = cut;
            while (start < chars.size() && chars[start].cp == ' ') ++start;   // the break eats its spaces
            i = start;
            pen = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        if (cp == ' ') lastSpace = i;
        pen += adv;
        ++i;
    }
    // Runs even with nothing left, so empty text or a final newline still yields an empty line.
    lines.push_back({start, chars.size(), trimmedWidth(start, chars.size())});

    const float lineH = face->lineHeight() * lineSpacing * inv;
    std::size_t shown = lines.size();
    // Only whole lines are kept: height 100 with lines of 48 shows 2. The small addition keeps a
    // line that fits exactly from being lost to rounding.
    if (verticalOverflow == VerticalWrapMode::Truncate && lineH > 0)
        shown = std::min(shown, static_cast<std::size_t>(std::max(0.0f, std::floor((height + 0.01f) / lineH))));
    const float total = lineH * float(shown);
    // Relies on TextAnchor listing three rows of three: MiddleRight is 5, giving 0.5 down and 1
    // across. Text taller than the rectangle gets a negative top when centred, spilling equally
    // above and below.
    const int a = static_cast<int>(alignment);
    const float vAlign = a < 3 ? 0 : (a < 6 ? 0.5f : 1);
    const float hAlign = (a % 3) * 0.5f;
    const float top = (height - total) * vAlign;
    out.height = total;
    for (std::size_t l = 0; l < shown; ++l) {
        const Line& ln = lines[l];
        const float lw = ln.width * inv;
        out.lineWidths.push_back(lw);
        float x = (width - lw) * hAlign;
        if (!wrap && horizontalOverflow == HorizontalWrapMode::Overflow) x = (width - lw) * hAlign;
        float penX = 0;
        const float baseline = top + lineH * float(l) + out.ascent;
        for (std::size_t k = ln.begin; k < ln.end; ++k) {
            if (k > ln.begin) penX += face->Kerning(chars[k - 1].cp, chars[k].cp);
            out.glyphs.push_back({chars[k].cp, x + penX * inv, baseline, chars[k].color, chars[k].tagged, static_cast<int>(l)});
            penX += face->Glyph(chars[k].cp).advance;
        }
    }
}

const Text::Laid& Text::Current(float pixelScale) const {
    Rect r = rectTransform()->rect();
    // Packs the options that affect layout into one number, with alignment in the low four bits
    // and line spacing, in thousandths, from bit 8 up. A new layout option must join this key, or
    // changing it would leave a stale layout.
    const int flags = static_cast<int>(alignment) | (static_cast<int>(fontStyle) << 4) | (richText << 5) |
                      (static_cast<int>(horizontalOverflow) << 6) | (static_cast<int>(verticalOverflow) << 7) |
                      (static_cast<int>(std::lround(lineSpacing * 1000)) << 8);
    if (laidText_ != text_ || laidWidth_ != r.width || laidHeight_ != r.height || laidSize_ != fontSize_ ||
        laidFlags_ != flags || std::fabs(laidScale_ - pixelScale) > 1e-4f) {
        LayoutInto(laid_, pixelScale, horizontalOverflow == HorizontalWrapMode::Wrap, r.width, r.height);
        laidText_ = text_;
        laidWidth_ = r.width;
        laidHeight_ = r.height;
        laidSize_ = fontSize_;
        laidFlags_ = flags;
        laidScale_ = pixelScale;
    }
    return laid_;
}

const std::vector<Text::Glyph>& Text::LayoutGlyphs() const { return Current(MeasureScale()).glyphs; }

int Text::lineCount() const { return static_cast<int>(Current(MeasureScale()).lineWidths.size()); }

float Text::preferredHeight() const { return Current(MeasureScale()).height; }

float Text::preferredWidth() const {
    Laid tmp;
    // The huge height stops Truncate from dropping lines; the zero width affects only glyph
    // positions, which are not read here.
    LayoutInto(tmp, MeasureScale(), false, 0, 1e9f);
    float w = 0;
    for (float lw : tmp.lineWidths) w = std::max(w, lw);
    return w;
}

void Text::Render(DrawList& list) {
    const Color base = drawColor();
    if (text_.empty() || base.a <= 0) return;
    Vector3 s = transform()->lossyScale();
    const float pixelScale = std::fabs(s.y) * list.pixelsPerUnit();
    // Written this way round so that NaN is refused along with zero.
    if (!(pixelScale > 0)) return;
    const Laid& l = Current(pixelScale);
    FontFace* face = FontFace::Get(fontStyle, l.pixelSize);
    if (!face) return;
    const Rect r = rectTransform()->rect();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const float inv = l.unitsPerPixel;
    for (const Glyph& g : l.glyphs) {
        const GlyphInfo& gi = face->Glyph(g.codepoint);
        if (!gi.texture) continue;
        const float x0 = r.xMin() + g.x + gi.offsetX * inv;
        // Layout counts down from the rectangle's top while local space counts up. With ratio 1,
        // baseline 78, ascent 30 and offset 5, the glyph's top is 53 below the upper edge.
        const float yTop = r.yMax() - (g.y - l.ascent + gi.offsetY * inv);
        const float w = gi.texture->width() * inv, h = gi.texture->height() * inv;
        Vector2 q[4] = {m.MultiplyPoint({x0, yTop - h, 0}), m.MultiplyPoint({x0 + w, yTop - h, 0}),
                        m.MultiplyPoint({x0 + w, yTop, 0}), m.MultiplyPoint({x0, yTop, 0})};
        // Tagged glyphs keep their own colour but still fade with the label: alpha 0.5 under a
        // label at 0.5 draws at 0.25.
        Color c = g.tagged ? Color{g.color.r, g.color.g, g.color.b, g.color.a * base.a} : base;
        list.Quad(gi.texture.get(), q, 0, 0, 1, 1, c);
    }
}

}  // namespace engine
