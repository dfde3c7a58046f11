/*
 * Decodes PNG and JPEG bytes into a texture and refuses input that breaks a limit. Capped tests
 * the signature and file size, sends a PNG through CheckPng, then hands the same bytes to
 * Texture::FromBytes and checks the result. CheckPng throws its inflated output away and yields
 * only a reason; an empty one means go on. No state is kept between calls.
 */
#include "engine/render/ImageDecode.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

// Reads four bytes, most significant first; the caller must make sure that at + 4 lies within b.
// Where char is signed, a byte of 0x80 or more would without the uint8_t casts widen to a negative
// number and set the higher bits.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

// Walks a PNG's chunks and inflates its image data into a scratch buffer, counting. Empty when
// the data fits its header; otherwise why not.
std::string CheckPng(std::string_view b, std::size_t maxDecodedBytes) {
    // 33 bytes are the signature plus a whole IHDR chunk: length, type, 13 data bytes and
    // checksum. The fixed offsets read below rely on this test.
    if (b.size() < 33 || Be32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return "a broken PNG header";
    const std::uint64_t w = Be32(b, 16), h = Be32(b, 20);
    const int depth = std::uint8_t(b[24]), colour = std::uint8_t(b[25]), interlace = std::uint8_t(b[28]);
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    if (!channels || !(depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) return "an unknown PNG pixel format";
    if (w == 0 || h == 0 || w > std::uint64_t(Texture::kMaxSide) || h > std::uint64_t(Texture::kMaxSide))
        return "a size of " + std::to_string(w) + "x" + std::to_string(h);
    if (w * h * 4 > maxDecodedBytes) return "more than " + std::to_string(maxDecodedBytes) + " bytes of pixels";
    // Rounds bits up to whole bytes: 10 pixels of 1 bit make (10 + 7) / 8 = 2. With a filter byte
    // per row, 4 such rows should inflate to 12 bytes.
    const std::uint64_t rowBytes = (w * std::uint64_t(channels * depth) + 7) / 8;
    std::uint64_t expected = h * (rowBytes + 1);
    // Interlaced rows come in seven passes, each row with its own filter byte.
    if (interlace) expected = expected * 2 + 7 * (h + 1);

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "no inflater";
    std::vector<unsigned char> scratch(1 << 16);
    std::uint64_t produced = 0;
    std::string why;
    bool ended = false;
    std::size_t at = 8;
    bool sawEnd = false;
    while (why.empty()) {
        // A chunk that claims more bytes than the file holds sends the decoder reading (and
        // checksumming) for as long as the claim, so the chunk list must hold up by itself.
        if (at + 12 > b.size()) {
            why = "a chunk that runs past the end of the file";
            break;
        }
        const std::uint32_t len = Be32(b, at);
        // at + 12 is within the file here, so the subtraction cannot wrap, and a huge len is
        // caught before it is added to anything.
        if (len > b.size() - at - 12) {
            why = "a chunk that runs past the end of the file";
            break;
        }
        const std::string_view type = b.substr(at + 4, 4);
        if (type == "IEND") {
            sawEnd = true;
            break;
        }
        // One compressed stream may be split over several IDAT chunks, so z keeps its state from
        // chunk to chunk.
        if (type == "IDAT" && !ended) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + at + 8));
            z.avail_in = len;
            while (z.avail_in > 0 && why.empty()) {
                z.next_out = scratch.data();
                z.avail_out = static_cast<uInt>(scratch.size());
                const int rc = inflate(&z, Z_NO_FLUSH);
                // scratch is overwritten each round, so memory stays at 64 KiB while only the
                // count grows.
                produced += scratch.size() - z.avail_out;
                if (produced > expected) why = "compressed data that inflates past its " + std::to_string(w) + "x" +
                                               std::to_string(h) + " header";
                else if (rc == Z_STREAM_END) ended = true;
                else if (rc != Z_OK && rc != Z_BUF_ERROR) why = "damaged compressed data";
                // With output room left, Z_BUF_ERROR means inflate needs more input, which the
                // next chunk may bring.
                if (ended || (rc == Z_BUF_ERROR && z.avail_out != 0)) break;
            }
        }
        at += 12 + len;
    }
    inflateEnd(&z);
    if (why.empty() && !sawEnd) why = "no end chunk";
    return why;
}

}  // namespace

std::shared_ptr<Texture> ImageDecode::Capped(std::string_view bytes, const std::string& name, std::string* error,
                                              std::size_t maxDecodedBytes) {
    auto refuse = [&](const std::string& why) -> std::shared_ptr<Texture> {
        if (error) *error = "image '" + name + "' has " + why + "; refused";
        return nullptr;
    };
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    const bool png = bytes.size() >= 8 && bytes.substr(0, 8) == kPng;
    const bool jpeg = bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8;
    if (!png && !jpeg) return refuse("no PNG or JPEG signature");
    if (bytes.size() > Texture::kMaxBytes) return refuse("more than " + std::to_string(Texture::kMaxBytes) + " bytes");
    if (png)
        if (std::string why = CheckPng(bytes, maxDecodedBytes); !why.empty()) return refuse(why);
    auto tex = Texture::FromBytes(bytes.data(), bytes.size(), name);
    // A placeholder counts as a failure, so the caller gets null and a reason.
    if (!tex || tex->isPlaceholder()) return refuse("content that cannot be decoded");
    if (std::size_t(tex->width()) * std::size_t(tex->height()) * 4 > maxDecodedBytes)
        return refuse("more than " + std::to_string(maxDecodedBytes) + " bytes of pixels");
    return tex;
}

}  // namespace engine
