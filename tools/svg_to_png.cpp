// Rasterises an SVG file to a square PNG of the given size, with the engine's own SVG path:
// the packaging's icons are made from one source picture at build time.
//   svg_to_png IN.svg SIZE OUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Context.h"
#include "engine/render/Texture.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: svg_to_png IN.svg SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 8 || size > 2048) {
        std::fprintf(stderr, "svg_to_png: SIZE must be 8 to 2048 pixels, not '%s'\n", argv[2]);
        return 2;
    }
    engine::Context context;
    auto texture = engine::Texture::FromSvgFile(argv[1], size, size);
    if (!texture || texture->isPlaceholder()) {
        std::fprintf(stderr, "svg_to_png: '%s' could not be rasterised\n", argv[1]);
        return 1;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(texture->pixels()), texture->width(),
                                                        texture->height(), 32, texture->width() * 4, SDL_PIXELFORMAT_ARGB8888);
    const bool ok = s && IMG_SavePNG(s, argv[3]) == 0;
    if (s) SDL_FreeSurface(s);
    if (!ok) {
        std::fprintf(stderr, "svg_to_png: '%s' could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
