// Scenery kept as its detailed rows or columns and a flat stretch (a sky flat below its hills, a
// wall whose stripes run straight down) drawn as a world sprite: it shows the whole raster's
// pixels at any size the camera shows it, from a raster of a fraction of the texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/render/Render.h"
#include "tests/support/InputDriver.h"

using namespace engine;

namespace {

constexpr int kScreenW = 1280, kScreenH = 720;
constexpr float kPixelsPerUnit = 72;   // the default camera shows 10 units of height

// Clouds and a hill line over a vertical gradient in the top 60 rows, flat green below.
constexpr const char* kSkySvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8FD3FF"/><stop offset="1" stop-color="#D8F3FF"/></linearGradient></defs>
<rect width="400" height="300" fill="url(#s)"/>
<g fill="#FFFFFF" opacity="0.9"><ellipse cx="90" cy="20" rx="40" ry="12"/><ellipse cx="300" cy="26" rx="50" ry="14"/></g>
<path d="M 0 55 C 100 30 200 35 300 50 C 340 40 380 42 400 48 L 400 300 L 0 300 Z" fill="#7BC96F"/>
</svg>)svg";
// Stripes straight down to a skirting with panels: only the bottom rows carry detail across.
constexpr const char* kWallSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<rect width="400" height="300" fill="#FFEBCD"/>
<rect x="10" width="23" height="200" fill="#FBE3C2"/><rect x="67" width="23" height="200" fill="#FBE3C2"/>
<rect x="124.5" width="23" height="200" fill="#C99868"/><rect x="250" width="31" height="200" fill="#FBE3C2"/>
<rect x="-5" y="196" width="410" height="12" fill="#D9A26E" stroke="#2B2340" stroke-width="4"/>
<rect x="20" y="225" width="90" height="60" rx="8" fill="#E7B98A" stroke="#C99868" stroke-width="4"/>
</svg>)svg";

// Cairo's antialiasing of an edge pixel can differ by a few levels between a raster of the whole
// document and one of its parts; a texel off along an edge differs by far more.
constexpr int kRasterNoise = 12;
int Apart(std::uint32_t p, std::uint32_t q) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
    return most;
}

struct BandedFixture : ::testing::Test {
    testing_support::TestWorld world;
    testing_support::InputDriver input{world, kScreenW, kScreenH};
    testing_support::TempDir dir;
    void SetUp() override {
        auto* g = GameObject::Create("Main Camera");
        g->SetTag("MainCamera");
        g->transform()->SetPosition({0, 0, -10});
        g->AddComponent<Camera>()->SetBackgroundColor(Color::black());
    }
    std::string Write(const char* name, const char* svg) const {
        std::ofstream(dir / name) << svg;
        return dir / name;
    }
    // The screen as drawn with `sprite` alone at `at` and `scale` (a second frame draws the
    // raster the first one asked for).
    std::vector<std::uint32_t> Draw(std::shared_ptr<Sprite> sprite, Vector2 at, float scale) {
        auto* g = GameObject::Create("Scenery");
        g->transform()->SetPosition({at.x, at.y, 0});
        g->transform()->SetLocalScale({scale, scale, 1});
        g->AddComponent<SpriteRenderer>()->SetSprite(std::move(sprite));
        input.platform().RenderNow();
        input.platform().RenderNow();
        std::vector<std::uint32_t> px(std::size_t(kScreenW) * kScreenH);
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) px[std::size_t(y) * kScreenW + x] = input.platform().ReadPixel(x, y);
        DestroyImmediate(g);
        return px;
    }
};

}  // namespace

TEST_F(BandedFixture, ShowsTheWholeRastersPixelsAtEverySize) {
    const std::string sky = Write("sky.svg", kSkySvg), wall = Write("wall.svg", kWallSvg);
    struct Case {
        const char* what;
        const std::string* file;
        SpriteBorder border;   // left and right together the whole width: nothing across is stretched
        Vector2 at;
        float scale;
    };
    const Case cases[] = {
        {"sky at its own size", &sky, {200, 0, 200, 62}, {0, 0}, 1},
        {"sky smaller, off the pixel grid", &sky, {200, 0, 200, 62}, {0.31f, -0.17f}, 0.66f},
        {"sky larger than its raster, cut by the screen", &sky, {200, 0, 200, 62}, {-0.4f, 1.3f}, 2.37f},
        {"wall at its own size", &wall, {200, 110, 200, 0}, {0, 0}, 1},
        // A raster a fraction of a texel taller than the picture leaves its first row part clear:
        // the flat texels are kept from inside it.
        {"wall smaller, its top on screen", &wall, {200, 110, 200, 4}, {0.1f, -0.2f}, 0.66f},
        {"wall larger, off the pixel grid", &wall, {200, 110, 200, 0}, {0.23f, 0.41f}, 1.61f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made for the size shown (a smaller screen rasterises smaller; a larger raster comes when drawn).
        Sprite::SetScreenPixelsPerUnit(kPixelsPerUnit * std::min(c.scale, 1.0f));
        auto banded = Sprite::FromSvgFileSliced(*c.file, c.border, kPixelsPerUnit);
        auto whole = Sprite::FromSvgFile(*c.file, kPixelsPerUnit);
        const std::vector<std::uint32_t> a = Draw(banded, c.at, c.scale), b = Draw(whole, c.at, c.scale);
        // A band of detail and a few flat texels, not the whole picture.
        const auto held = banded->texture(), all = whole->texture();
        EXPECT_EQ(held->width(), all->width());
        EXPECT_LT(held->height(), all->height() / 2);
        int drawn = 0, wrong = 0, first = -1;
        for (std::size_t i = 0; i < a.size(); ++i) {
            drawn += b[i] != 0xFF000000u;
            bool same = Apart(a[i], b[i]) <= kRasterNoise;
            // Shown at another size than its raster, the pieces and the whole picture may choose
            // their nearest texels a rounding apart: the pixel is then its neighbour in the whole.
            // A piece placed a texel off along an edge matches no neighbour.
            const int x = int(i % kScreenW), y = int(i / kScreenW);
            for (int dy = -1; dy <= 1 && !same && c.scale != 1; ++dy)
                for (int dx = -1; dx <= 1 && !same; ++dx) {
                    const int nx = std::clamp(x + dx, 0, kScreenW - 1), ny = std::clamp(y + dy, 0, kScreenH - 1);
                    same = Apart(a[i], b[std::size_t(ny) * kScreenW + nx]) <= 4 * kRasterNoise;
                }
            if (!same && wrong++ == 0) first = int(i);
        }
        EXPECT_GT(drawn, kScreenW * kScreenH / 20);
        EXPECT_EQ(wrong, 0) << "first at x=" << first % kScreenW << " y=" << first / kScreenW;
    }
}

// Once on the device the raster lets go of its CPU copy, as a whole one does; read again, it is
// made again as the same borders, not as the whole picture.
TEST_F(BandedFixture, LetsGoOfItsPixelsOnceDrawnAndMakesTheSameOnesAgain) {
    Sprite::SetScreenPixelsPerUnit(kPixelsPerUnit);
    auto banded = Sprite::FromSvgFileSliced(Write("sky.svg", kSkySvg), {200, 0, 200, 62}, kPixelsPerUnit);
    const auto tex = banded->texture();
    std::vector<std::uint32_t> before;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) before.push_back(tex->GetPixel(x, y));
    (void)Draw(banded, {0, 0}, 1);
    EXPECT_EQ(tex->cpuBytes(), 0u);
    std::size_t differ = 0, i = 0;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) differ += tex->GetPixel(x, y) != before[i++];
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(tex->cpuBytes(), 0u);
}

// A sky that is one vertical gradient keeps a few columns of it, stretched across: the whole
// raster's pixels, to the byte at its own size (the museum's skies).
TEST_F(BandedFixture, AVerticalGradientIsAFewColumnsAndTheSamePixels) {
    const std::string sky = Write("gradient.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7FCBFF"/><stop offset="1" stop-color="#E8F8FF"/></linearGradient></defs>
<rect width="400" height="300" fill="url(#s)"/></svg>)svg");
    struct Case { Vector2 at; float scale; };
    for (const Case c : {Case{{0, 0}, 1}, Case{{0.31f, -0.17f}, 0.66f}, Case{{-0.4f, 1.3f}, 2.37f}}) {
        SCOPED_TRACE(c.scale);
        Sprite::SetScreenPixelsPerUnit(kPixelsPerUnit * std::min(c.scale, 1.0f));
        auto columns = Sprite::FromSvgFileSliced(sky, {0, 0, 0, 300}, kPixelsPerUnit);
        auto whole = Sprite::FromSvgFile(sky, kPixelsPerUnit);
        const std::vector<std::uint32_t> a = Draw(columns, c.at, c.scale), b = Draw(whole, c.at, c.scale);
        EXPECT_LE(columns->texture()->width(), 4);
        EXPECT_EQ(columns->texture()->height(), whole->texture()->height());
        EXPECT_GT(std::count_if(b.begin(), b.end(), [](std::uint32_t p) { return p != 0xFF000000u; }), kScreenW * kScreenH / 20);
        if (c.scale == 1) {
            EXPECT_TRUE(a == b);
            continue;
        }
        // At another size the pieces may pick their rows a rounding apart: a gradient's
        // neighbouring rows are a level or so apart, a texel off across far more.
        int most = 0;
        for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, Apart(a[i], b[i]));
        EXPECT_LE(most, 2);
    }
}
