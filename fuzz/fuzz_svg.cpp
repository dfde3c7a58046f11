// SVG art: any document gives a texture or the placeholder.
#include "engine/render/Texture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    if (size > (64u << 10)) return 0;
    const std::string svg = fuzz::Text(data, size);
    float w = 0, h = 0;
    (void)engine::Texture::SvgSize(svg, w, h, "fuzz");
    (void)engine::Texture::FromSvgString(svg, 64, 64, "fuzz");
    return 0;
}
