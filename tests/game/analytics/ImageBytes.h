// Minimal PNG and JPEG byte strings: enough header for a size check, nothing more.
#pragma once
#include <cstdint>
#include <string>

namespace analytics_test {

inline void PutBe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string PngBytes(std::uint32_t width, std::uint32_t height) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    PutBe(s, 13, 4);
    s += "IHDR";
    PutBe(s, width, 4);
    PutBe(s, height, 4);
    s += std::string("\x08\x06\x00\x00\x00", 5);
    PutBe(s, 0, 4);  // checksum (not checked)
    PutBe(s, 0, 4);
    s += "IEND";
    PutBe(s, 0, 4);
    return s;
}

inline std::string JpegBytes(std::uint16_t width, std::uint16_t height, bool scanBeforeFrame = false) {
    std::string s("\xFF\xD8", 2);
    s += std::string("\xFF\xE0", 2);  // APP0, skipped by length
    PutBe(s, 16, 2);
    s += std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    s += std::string("\xFF\xC4", 2);  // a table segment: not a frame
    PutBe(s, 4, 2);
    s += std::string("\x00\x00", 2);
    if (scanBeforeFrame) {
        s += std::string("\xFF\xDA", 2);
        PutBe(s, 4, 2);
        s += std::string("\x00\x00", 2);
    }
    s += std::string("\xFF\xC2", 2);  // progressive frame
    PutBe(s, 11, 2);
    s += '\x08';
    PutBe(s, height, 2);
    PutBe(s, width, 2);
    s += std::string("\x01\x01\x11\x00", 4);
    s += std::string("\xFF\xD9", 2);
    return s;
}

}  // namespace analytics_test
