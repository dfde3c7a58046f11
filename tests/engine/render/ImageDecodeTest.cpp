/*
 * Checks that a small PNG decodes to the right size and colour, and that bad or oversized data
 * gives null plus an error saying why. Each refusal case goes through the same ImageDecode::Capped
 * call, differing only in its bytes, its cap and the reason expected.
 */
#include "engine/render/ImageDecode.h"

#include <gtest/gtest.h>

#include "tests/support/PngBytes.h"
#include "tests/support/TestWorld.h"

using engine::ImageDecode;
using testing_support::SolidPng;

TEST(ImageDecode, APictureDecodesWithinItsCaps) {
    testing_support::TestWorld world;
    std::string error;
    auto tex = ImageDecode::Capped(SolidPng(64, 48), "promo", &error);
    // Stops here on null, since the lines below dereference the texture.
    ASSERT_NE(tex, nullptr) << error;
    EXPECT_EQ(tex->width(), 64);
    EXPECT_EQ(tex->height(), 48);
    EXPECT_EQ(tex->GetPixel(10, 10), 0xFF3090D0u);
}

TEST(ImageDecode, DataPastTheHeadersSizeOrTheCapsIsRefusedBeforeDecoding) {
    testing_support::TestWorld world;
    struct Case { const char* what; std::string bytes; std::size_t cap; const char* why; };
    // The pixel cap is one byte short: 64 x 64 x 4 is 16384 and the cap is 16383. The cut at 40
    // bytes leaves 7 after the PNG signature and header chunk (8 + 25), too few for the next
    // chunk's length and type.
    const Case cases[] = {
        // 64x64 on the outside, 32 MB of rows on the inside: refused after inflating ~16 kB.
        {"inflates past its header", SolidPng(64, 64, 32u << 20), ImageDecode::kMaxDecodedBytes,
         "inflates past its 64x64 header"},
        {"more pixels than the cap", SolidPng(64, 64), 64 * 64 * 4 - 1, "bytes of pixels"},
        // A 300 MB chunk claim in a small file sent the decoder checksumming for seconds.
        {"a chunk past the end", SolidPng(8, 8).substr(0, 40), ImageDecode::kMaxDecodedBytes, "runs past the end"},
        {"not a picture", "GIF89a....", ImageDecode::kMaxDecodedBytes, "no PNG or JPEG signature"},
        {"wider than a texture", SolidPng(5000, 1), ImageDecode::kMaxDecodedBytes, "a size of 5000x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(ImageDecode::Capped(c.bytes, "promo", &error, c.cap), nullptr);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // The message must also carry the name passed in, so a failure can be traced to its
        // picture.
        EXPECT_NE(error.find("'promo'"), std::string::npos) << error;
    }
}
