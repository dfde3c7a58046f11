// Recognises a PNG or JPEG from its first bytes and reads its size, so a download that is no
// image, or too large an image, is refused before anything tries to decode it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/analytics/CrossPromoSeams.h"

struct ImageHeader {
    std::string format;  // "png" or "jpeg"
    int width = 0;       // pixels
    int height = 0;      // pixels

    static constexpr int kMaxSide = 4096;                      // pixels, either side
    static constexpr std::size_t kMaxBytes = 8u << 20;          // encoded size

    // The header of a PNG or JPEG, or nothing when the bytes are neither.
    static std::optional<ImageHeader> Read(std::string_view bytes);
    // A whole-texture sprite with its pivot at the bottom left, or null when the bytes are no
    // PNG/JPEG, a side is 0 or over kMaxSide, or there are more than kMaxBytes.
    static PromoSpriteRef ToSprite(const std::string& bytes);
};
