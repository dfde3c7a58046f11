// Real PNG files made in memory (8-bit RGBA, every pixel one colour), with an option to add
// compressed data past what the picture needs: a small header over a large inflation.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline std::string PngChunk(const std::string& type, const std::string& data) {
    std::string out;
    auto be = [&](std::uint32_t v) {
        for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    be(static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    be(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// extraBytes: zero bytes inflated after the picture's rows (they compress to almost nothing).
inline std::string SolidPng(std::uint32_t width, std::uint32_t height, std::size_t extraBytes = 0) {
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) ihdr += static_cast<char>((v >> (8 * i)) & 0xFF);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::string row(1 + 4 * std::size_t(width), '\0');
    for (std::size_t x = 0; x < width; ++x) row.replace(1 + 4 * x, 4, "\x30\x90\xD0\xFF");

    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string idat;
    std::vector<unsigned char> out(1 << 16);
    auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < height; ++y) feed(row, Z_NO_FLUSH);
    const std::string zeros(1 << 20, '\0');
    for (std::size_t left = extraBytes; left > 0;) {
        const std::size_t n = std::min(left, zeros.size());
        feed(zeros.substr(0, n), Z_NO_FLUSH);
        left -= n;
    }
    feed("", Z_FINISH);
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

}  // namespace testing_support
