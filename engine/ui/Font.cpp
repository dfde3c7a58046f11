/*
 * Finds a font file for a style, opens it at the requested pixel size and turns its glyphs into
 * cropped white textures. FontFace::Get goes through FindFontFile once per missing face and keeps
 * the face in a map owned by the current context. Glyph then fills a per-face cache on demand. The
 * file lookup is shared between threads under a lock, while the face map and glyph caches take
 * none.
 */
#include "engine/ui/Font.h"
#include "engine/core/Context.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

// The game's font by family name, then friendly fallbacks; never a fixed file location.
std::string FindFontFile(FontStyle style) {
    // Scene prepare steps look fonts up on their workers too.
    static std::mutex mutex;
    // Held for the whole search, so a second thread asking for the same style waits and then gets
    // the stored path.
    std::lock_guard lock(mutex);
    static std::map<FontStyle, std::string> found;
    if (auto it = found.find(style); it != found.end()) return it->second;
    std::string file;
    // A configuration of our own, released after the lookup, so nothing of it outlives us.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        const char* weight = style == FontStyle::Bold ? ":weight=bold" : ":weight=regular";
        for (const char* family : {"Comfortaa", "DejaVu Sans", "sans-serif"}) {
            std::string pattern = std::string(family) + weight;
            // A pattern is the family plus weight, such as "sans-serif:weight=bold". Both
            // substitution calls must precede the match, as they fill in what the pattern leaves
            // open.
            FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
            if (!pat) continue;
            FcConfigSubstitute(config, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult res;
            FcPattern* match = FcFontMatch(config, pat, &res);
            FcPatternDestroy(pat);
            if (!match) continue;
            FcChar8* path = nullptr;
            FcChar8* fam = nullptr;
            bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
            bool sameFamily = std::strcmp(family, "sans-serif") == 0 ||
                              (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
                               strcasecmp(reinterpret_cast<const char*>(fam), family) == 0);
            // The path belongs to the match, so it must be copied before the match is destroyed.
            if (ok && sameFamily) file = reinterpret_cast<char*>(path);
            FcPatternDestroy(match);
            if (!file.empty()) break;
        }
        FcConfigDestroy(config);
    }
    if (file.empty()) Log::Error("no font found for text — install the game's font package (see scripts/setup)");
    // An empty result is stored too, so a failed search is neither repeated nor logged again for
    // that style.
    found[style] = file;
    return file;
}

struct Key {
    FontStyle style;
    int size;
    bool operator<(const Key& o) const { return style != o.style ? style < o.style : size < o.size; }
};
std::map<Key, std::unique_ptr<FontFace>>& Faces() {
    struct Faces {
        std::map<Key, std::unique_ptr<FontFace>> open;
    };
    return Context::Current().Get<Faces>().open;
}

}  // namespace

// The caller keeps i below s.size(). The lead byte gives the number of continuation bytes, and
// each of those adds six bits. For C3 A9, the lead leaves 3 and the result is (3 << 6) | 0x29 =
// 0xE9, with i moved by 2.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n;
    std::uint32_t cp;
    if (c < 0x80) { ++i; return c; }
    if ((c >> 5) == 6) { n = 1; cp = c & 0x1F; }
    else if ((c >> 4) == 14) { n = 2; cp = c & 0x0F; }
    else if ((c >> 3) == 30) { n = 3; cp = c & 0x07; }
    else { ++i; return 0xFFFD; }
    // A sequence cut off by the end of the string consumes one byte only. Every path advances i,
    // so a decoding loop always ends.
    if (i + static_cast<std::size_t>(n) >= s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k <= n; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

void FontFace::FindAhead(FontStyle style) { (void)FindFontFile(style); }

FontFace* FontFace::Get(FontStyle style, int pixelSize) {
    // Clamping before the key is built lets sizes 0 and -3 share the entry for size 1.
    pixelSize = std::clamp(pixelSize, 1, 512);
    Key k{style, pixelSize};
    auto& faces = Faces();
    if (auto it = faces.find(k); it != faces.end()) return it->second.get();
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error(std::string("text cannot be drawn: the font library did not start: ") + TTF_GetError());
        // The stored null marks the failure, so later calls return at once without another attempt
        // or log entry.
        faces[k] = nullptr;
        return nullptr;
    }
    std::string file = FindFontFile(style);
    TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        if (!file.empty()) Log::Error("font '" + file + "' could not be opened: " + TTF_GetError());
        faces[k] = nullptr;
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    auto face = std::make_unique<FontFace>();
    face->font_ = f;
    face->ascent_ = float(TTF_FontAscent(f));
    face->lineHeight_ = float(TTF_FontLineSkip(f));
    // Taken before the move, which empties face. The map keeps ownership; callers hold a borrowed
    // pointer.
    FontFace* raw = face.get();
    faces[k] = std::move(face);
    return raw;
}

// Destroys every face of the current context, so pointers from Get and references from Glyph must
// not be used afterwards.
void FontFace::ReleaseAll() { Faces().clear(); }

FontFace::~FontFace() {
    // Once the font library has shut down, closing a font is no longer valid, so the handle is
    // then left alone.
    if (font_ && TTF_WasInit()) TTF_CloseFont(font_);
}

// Results are cached by code point. The returned reference survives later insertions, because
// unordered_map does not move its elements when it grows.
const GlyphInfo& FontFace::Glyph(std::uint32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    GlyphInfo g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(font_, cp, &minx, &maxx, &miny, &maxy, &adv) != 0 && cp != 0xFFFD) {
        // Stores a copy of the '?' entry under this code point, sharing its texture, so the next
        // lookup is a cache hit.
        glyphs_[cp] = Glyph('?');
        return glyphs_[cp];
    }
    g.advance = float(adv);
    // Blanks keep their advance but get no texture.
    if (cp != ' ' && cp != '\t' && maxx > minx) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, cp, SDL_Color{255, 255, 255, 255});
        if (s) {
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            if (conv) {
                // Crop to the inked pixels so the atlas holds no empty cells.
                SDL_LockSurface(conv);
                int x0 = conv->w, y0 = conv->h, x1 = -1, y1 = -1;
                auto px = [&](int x, int y) {
                    // Pitch is in bytes, so the row is found on a byte pointer before indexing
                    // whole pixels.
                    return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(conv->pixels) + y * conv->pitch)[x];
                };
                for (int y = 0; y < conv->h; ++y)
                    for (int x = 0; x < conv->w; ++x)
                        if (px(x, y) >> 24) {
                            x0 = std::min(x0, x); y0 = std::min(y0, y);
                            x1 = std::max(x1, x); y1 = std::max(y1, y);
                        }
                if (x1 >= x0 && y1 >= y0) {
                    // Both bounds are inclusive, hence the added 1: ink from column 2 to 9 makes a
                    // texture 8 wide.
                    auto t = std::make_shared<Texture>(x1 - x0 + 1, y1 - y0 + 1, "glyph");
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) t->SetPixel(x - x0, y - y0, px(x, y) | 0x00FFFFFFu);
                    g.texture = std::move(t);
                    // The glyph surface starts at the pen, shifted left by any negative bearing.
                    g.offsetX = float(std::min(0, minx) + x0);
                    g.offsetY = float(y0);
                }
                SDL_UnlockSurface(conv);
                SDL_FreeSurface(conv);
            }
        }
    }
    return glyphs_[cp] = std::move(g);
}

float FontFace::Kerning(std::uint32_t prev, std::uint32_t cp) const {
    // Zero stands for no previous glyph, as at the start of a line.
    if (!prev) return 0;
    return float(TTF_GetFontKerningSizeGlyphs32(font_, prev, cp));
}

}  // namespace engine
