// Font faces for Text: the game's rounded font found through the system's font configuration,
// opened once per pixel size; each glyph is a small texture packed into the shared atlas pages.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct GlyphInfo {
    std::shared_ptr<Texture> texture;   // null for blanks
    float offsetX = 0, offsetY = 0;     // texture's top-left from (pen x, line top), pixels
    float advance = 0;
};

class FontFace {
public:
    // A face of the game font at a pixel size; null (logged once) when no font can be opened.
    static FontFace* Get(FontStyle style, int pixelSize);
    // Looks the font file of a style up now, on any thread (a scene's prepare step), so the
    // first text drawn does not search the system's fonts in its frame.
    static void FindAhead(FontStyle style);
    static void ReleaseAll();

    float ascent() const { return ascent_; }
    float lineHeight() const { return lineHeight_; }
    const GlyphInfo& Glyph(std::uint32_t codepoint);
    float Kerning(std::uint32_t previous, std::uint32_t codepoint) const;

    ~FontFace();

private:
    TTF_Font* font_ = nullptr;
    float ascent_ = 0, lineHeight_ = 0;
    std::unordered_map<std::uint32_t, GlyphInfo> glyphs_;
};

// Decodes one UTF-8 code point at s[i], advancing i; invalid bytes read as U+FFFD.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i);

}  // namespace engine
