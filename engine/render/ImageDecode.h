// Decoding pictures that come from outside (downloads) with a bound on the work. A PNG's
// header may promise a small picture while its compressed data inflates to gigabytes, and the
// decoder would inflate all of it; here the data is inflated first, counted, and refused as
// soon as it passes what the header's size needs.
//
// Threads: safe on a worker; the texture it returns is uploaded on the main thread when drawn.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

struct ImageDecode {
    static constexpr std::size_t kMaxDecodedBytes = 64u << 20;  // pixels of one picture, 4 bytes each

    // A PNG or JPEG decoded into a texture, or null with the reason: not a PNG or JPEG, more
    // than Texture::kMaxBytes, a side over Texture::kMaxSide, more than maxDecodedBytes of
    // pixels, compressed data that inflates past its header's size, or a failed decode.
    static std::shared_ptr<Texture> Capped(std::string_view bytes, const std::string& name, std::string* error = nullptr,
                                           std::size_t maxDecodedBytes = kMaxDecodedBytes);
};

}  // namespace engine
