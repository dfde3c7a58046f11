// Nine-slice images: drawn from a raster of the borders only, they show what the whole picture
// shows, with nothing doubled or missing where the pieces meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/render/Render.h"
#include "engine/ui/UI.h"
#include "tests/support/InputDriver.h"

using namespace engine;

namespace {

// A panel like the game's: a shadow, a stroked rounded card and an inner rounded frame on a flat
// middle; the borders below leave only flat rows and columns between them.
constexpr const char* kPanelSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
<rect x="10" y="16" width="280" height="178" rx="40" fill="#C9A27A"/>
<rect x="10" y="8" width="280" height="178" rx="40" fill="#FFF4DC" stroke="#2B2340" stroke-width="8"/>
<rect x="30" y="28" width="240" height="138" rx="24" fill="#FFFFFF" stroke="#F2D38B" stroke-width="6"/>
</svg>)";
constexpr SpriteBorder kPanelBorder{64, 64, 64, 64};
constexpr int kW = 300, kH = 200;
// A flat card: any piece drawn twice or left out shows under half transparency.
constexpr const char* kFlatSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">
<rect width="120" height="120" fill="#FFFFFF"/></svg>)";

// Cairo's antialiasing of an edge pixel can differ by a few levels between a raster of the whole
// document and one of its borders; a texel off anywhere along a stroke differs by far more.
constexpr int kRasterNoise = 8;
int Apart(std::uint32_t p, std::uint32_t q) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
    return most;
}

struct SlicedFixture : ::testing::Test {
    testing_support::TestWorld world;
    testing_support::InputDriver input{world};   // 1280x720
    testing_support::TempDir dir;
    GameObject* canvas = nullptr;

    // `scaled`: the canvas fits the 1920x1080 reference (two thirds a pixel a unit at 720p);
    // otherwise one canvas unit is one screen pixel and art is rasterised at its own size.
    void MakeCanvas(bool scaled) {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        if (scaled) canvas->AddComponent<CanvasScaler>();
        else Sprite::SetScreenPixelsPerUnit(100);
    }
    std::string Write(const char* name, const char* svg) const {
        std::ofstream(dir / name) << svg;
        return dir / name;
    }
    Image* Place(std::shared_ptr<Sprite> sprite, ImageType type, Vector2 at, Vector2 size) const {
        auto* g = GameObject::Create("Picture", canvas->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchoredPosition(at);
        rt->SetSizeDelta(size);
        auto* img = g->AddComponent<Image>();
        img->SetSprite(std::move(sprite));
        img->type = type;
        return img;
    }
    // The screen (origin bottom-left) as drawn this frame.
    std::vector<std::uint32_t> Grab() {
        world.Frame();
        (void)input.Pixel(0, 0);   // draws the frame
        std::vector<std::uint32_t> px(1280 * 720);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) px[std::size_t(y) * 1280 + x] = input.platform().ReadPixel(x, y);
        return px;
    }
    // The screen with only `a` of the two drawn, then with only `b` (`a` is left switched off).
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> GrabEach(Image* a, Image* b) {
        b->SetEnabled(false);
        std::vector<std::uint32_t> onlyA = Grab();
        b->SetEnabled(true);
        a->SetEnabled(false);
        return {std::move(onlyA), Grab()};
    }
    // How many pixels of two screens are farther apart than the rasteriser's noise; `first` is
    // the index of the first of them (-1 for none).
    static int FarApart(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int& first) {
        int far = 0;
        first = -1;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (Apart(a[i], b[i]) > kRasterNoise && far++ == 0) first = int(i);
        return far;
    }
};

}  // namespace

// Each case draws the sliced panel, then the whole picture at its own size centred on the
// screen, and compares them: a sliced pixel at a given distance from the nearer edge (within
// the border) is the whole picture's pixel at that distance; between the borders it is the
// whole picture's pixel in its flat band.
struct SliceCase {
    const char* what;
    bool scaled;
    Vector2 size;    // canvas units
};

class SlicedMatchesWhole : public SlicedFixture, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(SlicedMatchesWhole, CornersEdgesAndMiddleAreTheWholePicturesPixels) {
    const SliceCase c = GetParam();
    MakeCanvas(c.scaled);
    const std::string file = Write("panel.svg", kPanelSvg);
    Image* sliced = Place(Sprite::FromSvgFileSliced(file, kPanelBorder), ImageType::Sliced, {0, 0}, c.size);
    Image* whole = Place(Sprite::FromSvgFile(file), ImageType::Simple, {0, 0}, {kW, kH});
    // The sliced raster holds its borders and a few middle texels, not the whole picture.
    auto tex = sliced->sprite()->texture();
    EXPECT_LT(tex->width(), whole->sprite()->texture()->width() * 3 / 4);
    EXPECT_LT(tex->height(), whole->sprite()->texture()->height() * 3 / 4);

    const auto [a, b] = GrabEach(sliced, whole);

    const float k = c.scaled ? 2.0f / 3 : 1;   // screen pixels per canvas unit
    // Where each is drawn: the box of what differs from the background (the same margin of
    // transparent corner inside both rectangles).
    auto box = [](const std::vector<std::uint32_t>& px, int& x0, int& y0, int& w, int& h) {
        int x1 = -1, y1 = -1;
        x0 = y0 = 1 << 20;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                if (px[std::size_t(y) * 1280 + x] != px[0]) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        w = x1 - x0 + 1;
        h = y1 - y0 + 1;
    };
    int sx0, sy0, sw, sh, wx0, wy0, ww, wh;
    box(a, sx0, sy0, sw, sh);
    box(b, wx0, wy0, ww, wh);
    ASSERT_GT(sw, 0);
    EXPECT_NEAR(sw, (c.size.x - kW) * k + ww, 1.5f) << "the corners keep their size";
    EXPECT_NEAR(sh, (c.size.y - kH) * k + wh, 1.5f);
    const int border = int(kPanelBorder.left * k) - 1;   // pixels surely inside each border
    auto map = [&](int d, int sliceSide, int wholeSide) {   // offset in the sliced → in the whole
        if (d < border) return d;
        if (sliceSide - 1 - d < border) return wholeSide - (sliceSide - d);
        return wholeSide / 2;   // the flat band
    };
    int wrong = 0, first = -1;
    for (int y = -2; y < sh + 2; ++y)
        for (int x = -2; x < sw + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < sw && y < sh;
            const int mx = inside ? map(x, sw, ww) + wx0 : x + sx0, my = inside ? map(y, sh, wh) + wy0 : y + sy0;
            const bool sameOutside = !inside && (x + sx0 < wx0 || x + sx0 >= wx0 + ww || y + sy0 < wy0 || y + sy0 >= wy0 + wh);
            if (!inside && !sameOutside) continue;   // the whole picture is drawn there, not the sliced one
            // Scaled, the outermost drawn row or column may end a pixel apart (edges snapped).
            if (c.scaled && inside && (x == 0 || y == 0 || x == sw - 1 || y == sh - 1)) continue;
            const std::uint32_t got = a[std::size_t(y + sy0) * 1280 + x + sx0];
            bool same = Apart(got, inside ? b[std::size_t(my) * 1280 + mx] : a[0]) <= kRasterNoise;
            // Scaled down, the small pieces and the whole picture choose their nearest texels
            // apart by a rounding: what a pixel shows is then what its neighbour in the whole shows.
            // Their blends of a half-covered edge pixel round apart too (a stroke off by a texel
            // differs by far more).
            for (int dy = -1; dy <= 1 && !same && inside && c.scaled; ++dy)
                for (int dx = -1; dx <= 1 && !same; ++dx) same = Apart(got, b[std::size_t(my + dy) * 1280 + mx + dx]) <= 4 * kRasterNoise;
            if (!same) {
                if (first < 0) first = y * 10000 + x;
                ++wrong;
            }
        }
    // Scaled, a few pixels where the shadow's rounded edge fades out round apart further.
    EXPECT_LE(wrong, c.scaled ? sw * sh / 1000 : 0) << c.what << ": first at x=" << first % 10000 << " y=" << first / 10000;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SlicedMatchesWhole,
    ::testing::Values(SliceCase{"its own size, one pixel a unit", false, {kW, kH}},
                      SliceCase{"larger, one pixel a unit", false, {640, 380}},
                      SliceCase{"as large as its borders", false, {128, 128}},
                      SliceCase{"its own size on the scaled canvas", true, {kW, kH}},
                      SliceCase{"larger on the scaled canvas", true, {900, 630}}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

TEST_F(SlicedFixture, PiecesMeetWithoutGapsOrDoubleBlendsAtAnySize) {
    for (bool scaled : {false, true}) {
        if (canvas) Destroy(canvas);
        world.Frame();
        MakeCanvas(scaled);
        const std::string file = Write("flat.svg", kFlatSvg);
        // Off-pixel places and sizes, and one smaller than its two borders.
        const struct { Vector2 at, size; } rects[] = {{{-300.3f, 100.6f}, {401.7f, 173.2f}}, {{250.45f, -150.2f}, {70.5f, 90.3f}}};
        std::vector<Image*> images;
        for (const auto& r : rects) {
            Image* img = Place(Sprite::FromSvgFileSliced(file, {40, 40, 40, 40}), ImageType::Sliced, r.at, r.size);
            img->SetColor({1, 1, 1, 0.5f});
            images.push_back(img);
        }
        const std::vector<std::uint32_t> px = Grab();
        const float k = scaled ? 2.0f / 3 : 1;
        for (const auto& r : rects) {
            // Pixels well inside the rectangle, a pixel in from its possibly rounded edges.
            const int x0 = int(std::ceil((640 + (r.at.x - r.size.x / 2) * k))) + 1, x1 = int((640 + (r.at.x + r.size.x / 2) * k)) - 1;
            const int y0 = int(std::ceil((360 + (r.at.y - r.size.y / 2) * k))) + 1, y1 = int((360 + (r.at.y + r.size.y / 2) * k)) - 1;
            const std::uint32_t want = px[std::size_t(y0) * 1280 + x0];
            EXPECT_NE(want, px[0]) << "drawn at all";
            int wrong = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) wrong += px[std::size_t(y) * 1280 + x] != want;
            EXPECT_EQ(wrong, 0) << (scaled ? "scaled" : "unscaled") << " rect at " << r.at.x << "," << r.at.y;
        }
    }
}

TEST_F(SlicedFixture, AlphaHitsReadTheTexelUnderTheTouchInEachPiece) {
    MakeCanvas(false);
    Image* img = Place(Sprite::FromSvgFileSliced(Write("panel.svg", kPanelSvg), kPanelBorder), ImageType::Sliced, {0, 0},
                       {900, 600});
    img->hitShape = HitShape::Alpha;
    world.Frame();
    const Rect r = img->DrawnRect();
    struct { Vector2 fromTopLeft; bool hits; } points[] = {
        {{3, 300}, false},    // left of the card's stroke, half way down (a stretched edge)
        {{20, 300}, true},    // on the card, where a proportional lookup would fall off it
        {{12, 12}, false},    // outside the rounded corner
        {{40, 40}, true},     // inside it
        {{450, 12}, true},    // the top stroke, mid way along
        {{450, 3}, false},    // above it
        {{450, 300}, true},   // the middle
        {{897, 300}, false},  // right of the stroke
        {{850, 590}, true},   // the shadow under the bottom-right corner
        {{898, 598}, false},  // past it
    };
    for (const auto& p : points) {
        const Vector2 local{r.x + p.fromTopLeft.x, r.y + r.height - p.fromTopLeft.y};
        EXPECT_EQ(img->HitsLocalPoint(local), p.hits) << p.fromTopLeft.x << "," << p.fromTopLeft.y;
    }
}

// At its own aspect a sliced panel is the whole picture: drawn over the same rectangle on the
// scaled canvas, wherever its edges fall between pixels, every pixel is the whole picture's but
// where the borders' raster antialiases an edge pixel a few levels apart. The panels are large
// enough for the whole picture to have a texture of its own, as the game's have. The first is
// drawn at 59/60 of its raster, centred: every 59th pixel centre then falls on a texel boundary
// (which side wins must not be left to rounding); the second's corners are small enough that
// SDL would have scaled them itself.
TEST_F(SlicedFixture, AtItsOwnAspectItDrawsTheWholePicturesPixels) {
    struct Panel {
        const char* svg;
        SpriteBorder border;
        Vector2 size;
    };
    const Panel panels[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="1062" height="708" viewBox="0 0 300 200">
<rect x="10" y="16" width="280" height="178" rx="40" fill="#C9A27A"/>
<rect x="10" y="8" width="280" height="178" rx="40" fill="#FFF4DC" stroke="#2B2340" stroke-width="8"/>
<rect x="30" y="28" width="240" height="138" rx="24" fill="#FFFFFF" stroke="#F2D38B" stroke-width="6"/>
</svg>)", {227, 227, 227, 227}, {1062, 708}},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="600" viewBox="0 0 900 600">
<rect x="10" y="16" width="880" height="578" rx="40" fill="#C9A27A"/>
<rect x="10" y="8" width="880" height="578" rx="40" fill="#FFF4DC" stroke="#2B2340" stroke-width="8"/>
<rect x="30" y="28" width="840" height="538" rx="24" fill="#FFFFFF" stroke="#F2D38B" stroke-width="6"/>
</svg>)", {64, 64, 64, 64}, {900, 600}},
    };
    MakeCanvas(true);
    for (std::size_t n = 0; n < std::size(panels); ++n) {
        const std::string file = Write(("big" + std::to_string(n) + ".svg").c_str(), panels[n].svg);
        for (Vector2 at : {Vector2{0, 0}, Vector2{0.4f, 0.7f}, Vector2{-123.3f, 51.8f}, Vector2{101.1f, -7.5f}}) {
            SCOPED_TRACE(testing::Message() << "panel " << n << " at " << at.x << ", " << at.y);
            Image* sliced = Place(Sprite::FromSvgFileSliced(file, panels[n].border), ImageType::Sliced, at, panels[n].size);
            Image* whole = Place(Sprite::FromSvgFile(file), ImageType::Simple, at, panels[n].size);
            const auto [a, b] = GrabEach(sliced, whole);
            int first = -1;
            EXPECT_EQ(FarApart(a, b, first), 0) << "first at x=" << first % 1280 << " y=" << first / 1280;
            DestroyImmediate(sliced->gameObject());
            DestroyImmediate(whole->gameObject());
        }
    }
}

// One canvas unit a pixel, the panel shown larger for a moment first (as a panel popping in
// is): both rasters are then 12/11 of the size drawn, and every eleventh pixel centre falls on
// a texel boundary, where the pieces must choose as the whole picture does.
TEST_F(SlicedFixture, FromALargerRasterItStillDrawsTheWholePicturesPixels) {
    MakeCanvas(false);
    const std::string file = Write("pop.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1100" height="720" viewBox="0 0 300 200">
<rect x="10" y="16" width="280" height="178" rx="40" fill="#C9A27A"/>
<rect x="10" y="8" width="280" height="178" rx="40" fill="#FFF4DC" stroke="#2B2340" stroke-width="8"/>
<rect x="30" y="28" width="240" height="138" rx="24" fill="#FFFFFF" stroke="#F2D38B" stroke-width="6"/>
</svg>)");
    Image* sliced = Place(Sprite::FromSvgFileSliced(file, {240, 240, 240, 240}), ImageType::Sliced, {0, 0}, {1100, 720});
    Image* whole = Place(Sprite::FromSvgFile(file), ImageType::Simple, {0, 0}, {1100, 720});
    for (Image* i : {sliced, whole}) i->transform()->SetLocalScale({12.0f / 11, 12.0f / 11, 1});
    (void)Grab();
    for (Image* i : {sliced, whole}) i->transform()->SetLocalScale({1, 1, 1});
    ASSERT_EQ(whole->sprite()->texture()->width(), 1200);
    const auto [a, b] = GrabEach(sliced, whole);
    int first = -1;
    EXPECT_EQ(FarApart(a, b, first), 0) << "first at x=" << first % 1280 << " y=" << first / 1280;
}
