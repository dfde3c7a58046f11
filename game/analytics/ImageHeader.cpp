/*
 * Finds the format and size of an encoded picture without decoding pixels. ToSprite checks the
 * byte count, lets Read parse the header, applies the side limits, then copies the bytes into a
 * sprite whose texture stays null. Read alone lets zero or oversized sides through.
 */
#include "game/analytics/ImageHeader.h"

#include <cstdint>

namespace {
// The cast to uint8_t keeps bytes above 0x7F from being sign-extended where char is signed.
// Callers check the bounds first.
std::uint32_t Be16(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}
std::uint32_t Be32(std::string_view b, std::size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

bool IsStartOfFrame(std::uint8_t m) {
    // Baseline, extended, progressive and lossless frames; C4, C8 and CC are other markers.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}
}  // namespace

std::optional<ImageHeader> ImageHeader::Read(std::string_view b) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (b.size() >= 24 && b.substr(0, 8) == kPng) {
        // IHDR must be the first chunk: its length sits at 8, its type at 12, width at 16 and
        // height at 20, hence the 24-byte minimum.
        if (Be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return std::nullopt;
        std::uint32_t w = Be32(b, 16), h = Be32(b, 20);
        if (w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
        return ImageHeader{"png", int(w), int(h)};
    }
    if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8) {
        std::size_t i = 2;
        // At the top of each pass i must stand on a marker's 0xFF byte; the four bytes cover the
        // marker and its length.
        while (i + 4 <= b.size()) {
            if (std::uint8_t(b[i]) != 0xFF) return std::nullopt;
            std::uint8_t marker = std::uint8_t(b[i + 1]);
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
                i += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
            std::uint32_t length = Be16(b, i + 2);
            if (length < 2) return std::nullopt;
            if (IsStartOfFrame(marker)) {
                // Height starts at i + 5 and width at i + 7, after the length and a precision
                // byte, so nine bytes are needed.
                if (i + 9 > b.size() || length < 7) return std::nullopt;
                return ImageHeader{"jpeg", int(Be16(b, i + 7)), int(Be16(b, i + 5))};
            }
            // The length counts its own two bytes but not the marker's: a length of 16 moves i by
            // 18.
            i += 2 + length;
        }
    }
    return std::nullopt;
}

PromoSpriteRef ImageHeader::ToSprite(const std::string& bytes) {
    if (bytes.size() > kMaxBytes) return nullptr;
    auto header = Read(bytes);
    if (!header || header->width <= 0 || header->height <= 0 || header->width > kMaxSide || header->height > kMaxSide)
        return nullptr;
    auto s = std::make_shared<PromoSprite>();
    s->bytes = bytes;
    s->format = header->format;
    s->width = header->width;
    s->height = header->height;
    s->rect = {0, 0, float(header->width), float(header->height)};
    s->pivot = {0, 0};
    return s;
}
