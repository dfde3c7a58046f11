/*
 * Runs one table of byte strings through the header check that turns a downloaded file into a
 * promo sprite. Usable pictures must come back with the size from their header and their bytes
 * unchanged, and everything else must come back as null.
 */
#include "game/analytics/ImageHeader.h"

#include <gtest/gtest.h>

#include "tests/game/analytics/ImageBytes.h"

using namespace analytics_test;

TEST(ImageHeader, AcceptsOnlyPngAndJpegWithinTheSizeCaps) {
    struct Case { const char* what; std::string bytes; bool usable; int w; int h; };
    const std::string png = PngBytes(64, 32);
    for (const Case& c : {
             // Sides up to 4096 pass and 4097 fails, and a zero side fails too. The truncated file
             // stops after 20 bytes: 8 of signature, 8 of chunk length and name, and 4 of width,
             // so the height is missing. The oversized file has a good header and fails on length
             // alone.
             Case{"png", png, true, 64, 32},
             Case{"jpeg after other segments", JpegBytes(640, 480), true, 640, 480},
             Case{"largest png", PngBytes(4096, 4096), true, 4096, 4096},
             Case{"png too wide", PngBytes(4097, 10), false, 0, 0},
             Case{"png too tall", PngBytes(10, 100000), false, 0, 0},
             Case{"png of no pixels", PngBytes(0, 10), false, 0, 0},
             Case{"jpeg too wide", JpegBytes(5000, 100), false, 0, 0},
             Case{"jpeg with a scan before any frame", JpegBytes(10, 10, true), false, 0, 0},
             Case{"truncated png", png.substr(0, 20), false, 0, 0},
             Case{"html error page", "<html><body>Not found</body></html>", false, 0, 0},
             Case{"gif", "GIF89a\x10\x00\x10\x00", false, 0, 0},
             Case{"empty", "", false, 0, 0},
             Case{"oversized file", png + std::string(ImageHeader::kMaxBytes, '\0'), false, 0, 0},
         }) {
        SCOPED_TRACE(c.what);
        PromoSpriteRef s = ImageHeader::ToSprite(c.bytes);
        // An assertion, so a wrong null ends the test here and the fields below are read only from
        // a real sprite.
        ASSERT_EQ(s != nullptr, c.usable);
        if (!s) continue;
        EXPECT_EQ(s->width, c.w);
        EXPECT_EQ(s->height, c.h);
        // The sprite covers the whole texture and hangs from its bottom-left corner.
        EXPECT_EQ(s->rect, (engine::Rect{0, 0, float(c.w), float(c.h)}));
        EXPECT_EQ(s->pivot.x, 0);
        EXPECT_EQ(s->pivot.y, 0);
        // The sprite keeps the complete file, not just the header that was examined.
        EXPECT_EQ(s->bytes, c.bytes);
    }
}
