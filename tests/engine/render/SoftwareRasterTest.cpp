// Triangles rasterised straight into memory: coverage of shared edges, texture mapping, tints
// and clipping, checked pixel by pixel against what each pixel's centre says.
#include "engine/render/SoftwareRaster.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A canvas with a sentinel border, so writes outside the clip show up.
struct Canvas {
    static constexpr int kBorder = 4;
    int w, h;
    std::vector<std::uint32_t> px;
    Canvas(int width, int height, std::uint32_t fill = 0xFF000000u)
        : w(width), h(height), px(std::size_t(width + 2 * kBorder) * std::size_t(height + 2 * kBorder), 0xDEADBEEFu) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = fill;
    }
    std::uint32_t& at(int x, int y) { return px[std::size_t(y + kBorder) * std::size_t(w + 2 * kBorder) + std::size_t(x + kBorder)]; }
    RasterTarget target() {
        RasterTarget t;
        t.pixels = px.data();
        t.stride = w + 2 * kBorder;
        t.originX = t.originY = kBorder;
        t.clipX1 = w;
        t.clipY1 = h;
        return t;
    }
};

std::vector<std::uint8_t> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

// Side of p against a->b: > 0 left of it on screen (y down), 0 on it.
double Side(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

TEST(SoftwareRaster, FanSharingEdgesCoversEachInsidePixelOnceAndNothingOutside) {
    // Twelve triangles around a centre, corners on a ragged convex ring: steep, shallow, level,
    // leftward and rightward edges, every inner edge shared by two triangles. Half-transparent white over
    // black shows a pixel drawn twice (brighter) or not at all (black).
    Canvas c(64, 64);
    const auto tex = Solid(1, 1, 128, 128, 128, 128);
    const int ring[][2] = {{61, 40}, {52, 52}, {38, 58}, {25, 58}, {11, 50}, {4, 38}, {6, 24}, {12, 12}, {26, 6}, {42, 6}, {53, 14}, {60, 26}};
    const int n = 12;
    std::vector<RasterVertex> v{{31, 33, 0.5f, 0.5f, 0xFFFFFFFFu}};
    for (const auto& p : ring) v.push_back({float(p[0]), float(p[1]), 0.5f, 0.5f, 0xFFFFFFFFu});
    std::vector<std::uint32_t> idx;
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0u, std::uint32_t(1 + i), std::uint32_t(1 + (i + 1) % n)});
    RasterTriangles(c.target(), {tex.data(), 1, 1}, v.data(), int(v.size()), idx.data(), int(idx.size()));

    int inside = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const std::uint32_t p = c.at(x, y);
            EXPECT_TRUE(p == 0xFF000000u || p == 0xFF808080u) << x << "," << y << " drawn more than once: " << std::hex << p;
            // Where the centre is plainly inside or outside the ring, coverage must agree.
            double minSide = 1e9;
            for (int i = 0; i < n; ++i) {
                const auto& a = ring[i];
                const auto& b = ring[(i + 1) % n];
                minSide = std::min(minSide, Side(a[0], a[1], b[0], b[1], x + 0.5, y + 0.5) /
                                                std::hypot(double(b[0] - a[0]), double(b[1] - a[1])));
            }
            if (minSide > 1e-6) {
                ++inside;
                EXPECT_EQ(p, 0xFF808080u) << x << "," << y << " inside but not drawn";
            } else if (minSide < -1e-6) {
                EXPECT_EQ(p, 0xFF000000u) << x << "," << y << " outside but drawn";
            }
        }
    EXPECT_GT(inside, 2000);
}

TEST(SoftwareRaster, MapsTexelsNearestAndMultipliesTheVertexColour) {
    // A 4x4 texture of distinct opaque texels on an upright 8x8 quad: each texel covers 2x2.
    std::vector<std::uint8_t> tex(16 * 4);
    for (std::size_t i = 0; i < 16; ++i) {
        tex[4 * i] = std::uint8_t(i * 16);
        tex[4 * i + 1] = std::uint8_t(255 - i * 16);
        tex[4 * i + 2] = 40;
        tex[4 * i + 3] = 255;
    }
    struct Case {
        std::uint32_t colour;
        std::uint32_t (*expect)(int texel);
    } cases[] = {
        {0xFFFFFFFFu, [](int i) { return 0xFF000000u | std::uint32_t(i * 16) << 16 | std::uint32_t(255 - i * 16) << 8 | 40u; }},
        // Half-transparent red: green and blue gone, red halved by the alpha, over black.
        {0x80FF0000u, [](int i) { return 0xFF000000u | std::uint32_t(std::lround(i * 16 * 128 / 255.0)) << 16; }},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8);
        std::vector<RasterVertex> v{{0, 0, 0, 0, k.colour}, {8, 0, 4, 0, k.colour}, {8, 8, 4, 4, k.colour}, {0, 8, 0, 4, k.colour}};
        const std::uint32_t idx[] = {0, 1, 2, 0, 2, 3};
        RasterTriangles(c.target(), {tex.data(), 4, 4}, v.data(), 4, idx, 6);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint32_t want = k.expect((y / 2) * 4 + x / 2), got = c.at(x, y);
                for (int sh = 0; sh < 32; sh += 8)   // rounding of one step either way
                    EXPECT_LE(std::abs(int((want >> sh) & 0xFF) - int((got >> sh) & 0xFF)), 1)
                        << x << "," << y << " colour " << std::hex << k.colour << " got " << got << " want " << want;
            }
    }
}

TEST(SoftwareRaster, ClipsToTheTargetAndSkipsBadTrianglesAndTexels) {
    // Far past every side, texture coordinates past the atlas, a bad index and a corner
    // nowhere near the screen: the canvas fills and nothing outside it is touched.
    Canvas c(16, 12);
    const auto tex = Solid(2, 2, 255, 255, 255, 255);
    std::vector<RasterVertex> v{{-40, -30, -3, -3, 0xFFFFFFFFu}, {60, -30, 9, -3, 0xFFFFFFFFu}, {60, 50, 9, 9, 0xFFFFFFFFu},
                                {-40, 50, -3, 9, 0xFFFFFFFFu}, {1e12f, 5, 0, 0, 0xFFFFFFFFu}};
    const std::uint32_t idx[] = {0, 1, 2, 0, 2, 3, 0, 1, 7, 0, 4, 2};
    RasterTriangles(c.target(), {tex.data(), 2, 2}, v.data(), int(v.size()), idx, 12);
    for (int y = -Canvas::kBorder; y < c.h + Canvas::kBorder; ++y)
        for (int x = -Canvas::kBorder; x < c.w + Canvas::kBorder; ++x) {
            const bool in = x >= 0 && y >= 0 && x < c.w && y < c.h;
            EXPECT_EQ(c.at(x, y), in ? 0xFFFFFFFFu : 0xDEADBEEFu) << x << "," << y;
        }
}

TEST(SoftwareRaster, AWindowsTargetFollowsItsSurfaceThroughAResize) {
    // Resizing replaces the window's surface; drawing into the old one would write freed memory
    // and show nothing.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("raster", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    SetSoftwareWindow(renderer, window);
    const auto tex = Solid(1, 1, 255, 255, 255, 255);
    for (auto [w, h] : {std::pair{40, 30}, std::pair{96, 72}}) {
        SDL_SetWindowSize(window, w, h);
        SDL_PumpEvents();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        RasterTarget t;
        ASSERT_TRUE(SoftwareTargetOf(renderer, t)) << w;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(t.pixels, surface->pixels);
        EXPECT_EQ(t.clipX1, w);
        EXPECT_EQ(t.clipY1, h);
        // The far corner pixel: only there in the new surface.
        const float x = float(w - 2), y = float(h - 2);
        const RasterVertex v[] = {{x, y, 0.5f, 0.5f, 0xFFFFFFFFu}, {x + 2, y, 0.5f, 0.5f, 0xFFFFFFFFu}, {x, y + 2, 0.5f, 0.5f, 0xFFFFFFFFu}};
        const std::uint32_t idx[] = {0, 1, 2};
        RasterTriangles(t, {tex.data(), 1, 1}, v, 3, idx, 3);
        EXPECT_EQ(static_cast<const std::uint32_t*>(surface->pixels)[std::size_t(h - 2) * std::size_t(surface->pitch / 4) + std::size_t(w - 2)] & 0xFFFFFFu,
                  0xFFFFFFu) << w;
    }
    SetSoftwareWindow(renderer, nullptr);
    RasterTarget t;
    EXPECT_FALSE(SoftwareTargetOf(renderer, t));
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SoftwareRaster, OurClearLeavesTheSamePixelsAsSdlsInOrderWithQueuedDrawing) {
    // A width that is no multiple of the vector stores, a padded pitch, a viewport the clear must
    // ignore, drawing queued before it (must not land after it) and after it; into surfaces of
    // both formats and into a window's (whose renderer queues its drawing).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    auto draw = [](SDL_Renderer* r, bool mine) {
        SDL_SetRenderDrawColor(r, 250, 0, 0, 255);
        const SDL_Rect before{1, 1, 30, 3}, after{2, 2, 3, 3}, view{5, 1, 10, 4};
        SDL_RenderFillRect(r, &before);
        SDL_RenderSetViewport(r, &view);
        SDL_SetRenderDrawColor(r, 10, 200, 30, 128);
        if (mine) ClearSoftwareTarget(r);
        else SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, 0, 0, 250, 255);
        SDL_RenderFillRect(r, &after);
        SDL_RenderFlush(r);
    };
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        for (bool registered : {true, false}) {
            std::vector<std::uint32_t> ours(40 * 7, 0x12345678u), sdls(ours);
            for (auto* px : {&ours, &sdls}) {
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px->data(), 37, 7, 32, 40 * 4, format);
                SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
                ASSERT_NE(r, nullptr) << SDL_GetError();
                if (registered) SetSoftwareTarget(r, s);
                draw(r, px == &ours);
                SetSoftwareTarget(r, nullptr);
                SDL_DestroyRenderer(r);
                SDL_FreeSurface(s);
            }
            EXPECT_EQ(ours, sdls) << SDL_GetPixelFormatName(format) << " registered " << registered;
            EXPECT_EQ(ours[39], 0x12345678u) << "the pitch's padding is no pixel";
        }
    }
    std::vector<std::uint32_t> shown[2];
    for (int mine = 0; mine < 2; ++mine) {
        SDL_Window* window = SDL_CreateWindow("clear", 0, 0, 37, 7, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(r, nullptr) << SDL_GetError();
        SetSoftwareWindow(r, window);
        draw(r, mine == 1);
        SDL_Surface* s = SDL_GetWindowSurface(window);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const std::uint32_t*>(s->pixels) + std::ptrdiff_t(y) * (s->pitch / 4);
            shown[mine].insert(shown[mine].end(), row, row + s->w);
        }
        SetSoftwareWindow(r, nullptr);
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(window);
    }
    EXPECT_EQ(shown[0], shown[1]) << "a window's renderer";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Blending a row ourselves must give what SDL's copy gives, byte for byte: every alpha over
// every source value, against screens with and without alpha, runs that end mid-group of four.
TEST(SoftwareRaster, BlendLikeCopyMatchesSdlCopyToTheByte) {
    constexpr int kW = 255, kH = 256 * 8;   // an odd width leaves a tail on every row
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(src, nullptr) << SDL_GetError();
    auto* sp = static_cast<std::uint32_t*>(src->pixels);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t a = std::uint32_t(y / 8), v = std::uint32_t(x);
            sp[y * (src->pitch / 4) + x] = (a << 24) | (v << 16) | ((255 - v) << 8) | ((v * 7 + a) & 0xFF);
        }
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
        ASSERT_NE(dst, nullptr) << SDL_GetError();
        auto* dp = static_cast<std::uint32_t*>(dst->pixels);
        std::vector<std::uint32_t> ours;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t d = std::uint32_t((y % 8) * 33 + x);
                dp[y * (dst->pitch / 4) + x] = ((d * 37 & 0xFF) << 24) | ((d & 0xFF) << 16) | ((d * 3 & 0xFF) << 8) | (255 - (d & 0xFF));
            }
        for (int y = 0; y < kH; ++y) {
            std::vector<std::uint32_t> row(dp + y * (dst->pitch / 4), dp + y * (dst->pitch / 4) + kW);
            BlendLikeCopy(row.data(), sp + y * (src->pitch / 4), kW);
            ours.insert(ours.end(), row.begin(), row.end());
        }
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0) << SDL_GetError();
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differ += ours[std::size_t(y * kW + x)] != dp[y * (dst->pitch / 4) + x];
        EXPECT_EQ(differ, 0) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(dst);
    }
    SDL_FreeSurface(src);
}

TEST(SoftwareRaster, FillLikeSdlMatchesSdlsBlendedFillToTheByte) {
    // Every alpha of the colour over every level of each screen channel, against the flat
    // geometry SDL's software renderer blends.
    constexpr int kW = 255, kH = 256 * 4;
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
        ASSERT_NE(dst, nullptr) << SDL_GetError();
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(dst);
        ASSERT_NE(r, nullptr) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        auto* dp = static_cast<std::uint32_t*>(dst->pixels);
        const int stride = dst->pitch / 4;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t d = std::uint32_t((y % 4) * 61 + x);
                dp[y * stride + x] = ((d * 37 & 0xFF) << 24) | ((d & 0xFF) << 16) | ((d * 3 & 0xFF) << 8) | (255 - (d & 0xFF));
            }
        std::vector<std::uint32_t> ours(dp, dp + std::size_t(kH) * std::size_t(stride));
        RasterTarget t;
        t.pixels = ours.data();
        t.stride = stride;
        t.clipX1 = kW;
        t.clipY1 = kH;
        t.noAlpha = format == SDL_PIXELFORMAT_RGB888;
        for (int a = 0; a < 256; ++a) {
            const Uint8 cr = Uint8(a * 7), cg = Uint8(255 - a), cb = Uint8(a * 3 + 11);
            // Odd bounds leave a tail on every row; the first column stays as it was.
            FillLikeSdl(t, 1, a * 4, kW + 9, a * 4 + 4, (std::uint32_t(a) << 24) | (std::uint32_t(cr) << 16) | (std::uint32_t(cg) << 8) | cb);
            SDL_Vertex v[4];
            const float xs[4] = {1, float(kW), float(kW), 1}, ys[4] = {float(a * 4), float(a * 4), float(a * 4 + 4), float(a * 4 + 4)};
            for (int i = 0; i < 4; ++i) v[i] = {{xs[i], ys[i]}, {cr, cg, cb, Uint8(a)}, {0, 0}};
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            ASSERT_EQ(SDL_RenderGeometry(r, nullptr, v, 4, idx, 6), 0) << SDL_GetError();
        }
        SDL_RenderFlush(r);
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differ += ours[std::size_t(y * stride + x)] != dp[y * stride + x];
        EXPECT_EQ(differ, 0) << SDL_GetPixelFormatName(format);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(dst);
    }
}

}  // namespace
