// Drawing cost on the software renderer at 1280x720: 5,000 sprites from 20 SVG textures, each at
// its own scale of 0.4 to 0.9, through the batched path, against the same sprites drawn one copy
// each with a texture apiece. On the software renderer the copies are the faster of the two:
// batching saves draw calls, which is what a GPU pays for, while the software path pays per
// pixel, and its triangles cost more per pixel than SDL's copies. Real scenes: bench_scene.
// Then the cost of a whole frame per sprite at 1k, 10k and 100k small sprites, which should not grow.
// Last line: RESULT frame_ms=... copies_ms=... batched_over_copies=... draw_calls=... sprites=...
//            per_sprite_10k_over_1k=... per_sprite_100k_over_1k=...
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Render.h"

namespace {

constexpr int kSprites = 5000, kTextures = 20, kWidth = 1280, kHeight = 720;

std::string Art(int i) {
    // A small outlined blob in the game's palette, different per texture.
    static const char* fills[] = {"#7BC96F", "#B07A4A", "#F2D38B", "#FFF4DC", "#FFC83D", "#5DD39E", "#FF6B6B", "#4D9DE0"};
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                  R"(<ellipse cx="32" cy="32" rx="%d" ry="%d" fill="%s" stroke="#2B2340" stroke-width="3"/>)"
                  R"(<circle cx="24" cy="26" r="5" fill="#fff"/></svg>)",
                  20 + i % 10, 28 - i % 7, fills[i % 8]);
    return buf;
}

struct Scene {
    engine::HeadlessRunner runner{60};
    engine::HeadlessPlatform platform;
    std::vector<std::shared_ptr<engine::Texture>> textures;
    // scaleLo..scaleHi: the sprites' sizes; the scaling sweep draws small ones, so what grows
    // with their number is the engine's work per sprite rather than covered pixels.
    explicit Scene(int sprites = kSprites, float scaleLo = 0.4f, float scaleHi = 0.9f) {
        engine::Random::InitState(7);
        engine::PlatformOptions o;
        o.width = kWidth;
        o.height = kHeight;
        platform.Open(o);
        auto* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>();
        for (int i = 0; i < kTextures; ++i) textures.push_back(engine::Texture::FromSvgString(Art(i), 0, 0, "blob"));
        for (int i = 0; i < sprites; ++i) {
            auto* g = engine::GameObject::Create("S");
            g->transform()->SetPosition({engine::Random::Range(-8.5f, 8.5f), engine::Random::Range(-4.6f, 4.6f), 0});
            const float scale = engine::Random::Range(scaleLo, scaleHi);
            g->transform()->SetLocalScale({scale, scale, 1});
            auto* sr = g->AddComponent<engine::SpriteRenderer>();
            // Art is rasterised for the screen, so a texture pixel is a screen pixel (72 a unit).
            sr->SetSprite(engine::Sprite::Create(textures[static_cast<std::size_t>(i % kTextures)], 72));
            sr->SetSortingOrder(engine::Random::Range(0, 4));
        }
    }
    ~Scene() {
        platform.Close();
        engine::Engine::Shutdown();
    }
};

double g_frameMs = 0, g_naiveMs = 0;
int g_drawCalls = 0;

void BM_BatchedSprites(benchmark::State& state) {
    Scene scene;
    scene.platform.RenderNow();   // first frame uploads the atlas
    for (auto _ : state) scene.platform.RenderNow();
    g_drawCalls = engine::RenderPipeline::lastStats().drawCalls;
    state.counters["draw_calls"] = g_drawCalls;
    state.counters["sprites"] = engine::RenderPipeline::lastStats().renderers;
}

// The peer: one SDL_RenderCopy per sprite, each texture its own device texture.
void BM_NaiveCopies(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    std::vector<SDL_Texture*> tex;
    for (int i = 0; i < kTextures; ++i) {
        auto t = engine::Texture::FromSvgString(Art(i));
        SDL_Texture* st = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t->width(), t->height());
        SDL_UpdateTexture(st, nullptr, t->pixels(), t->width() * 4);
        SDL_SetTextureBlendMode(st, SDL_BLENDMODE_BLEND);
        tex.push_back(st);
    }
    engine::Random::InitState(7);
    std::vector<SDL_FRect> rects;
    for (int i = 0; i < kSprites; ++i) {
        float x = engine::Random::Range(-8.5f, 8.5f), y = engine::Random::Range(-4.6f, 4.6f), s = engine::Random::Range(0.4f, 0.9f);
        (void)engine::Random::Range(0, 4);
        float px = 64 * s, cx = kWidth / 2.0f + x * 72, cy = kHeight / 2.0f - y * 72;
        rects.push_back({cx - px / 2, cy - px / 2, px, px});
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 49, 77, 120, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kSprites; ++i) SDL_RenderCopyF(r, tex[static_cast<std::size_t>(i % kTextures)], nullptr, &rects[static_cast<std::size_t>(i)]);
        SDL_RenderFlush(r);
    }
    state.counters["draw_calls"] = kSprites;
    for (auto* t : tex) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

BENCHMARK(BM_BatchedSprites)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NaiveCopies)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A whole frame (update, draw-list build, sort, drawing on the software renderer) with a given
// number of small sprites, in nanoseconds: the best of several frames (more of them for short
// frames), as a busy machine only ever adds time.
double FrameNs(int sprites) {
    using Clock = std::chrono::steady_clock;
    Scene scene(sprites, 0.05f, 0.1f);
    scene.runner.Frame();
    scene.platform.RenderNow();
    double best = 1e30;
    const int frames = std::max(7, 40000 / std::max(sprites, 1000));
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        scene.runner.Frame();
        scene.platform.RenderNow();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    return best;
}

// Cost per sprite: the frame less an empty frame (clearing the screen is most of that), shared out.
double PerSpriteNs(int sprites, double emptyNs) { return (FrameNs(sprites) - emptyNs) / sprites; }

// Keeps the per-iteration times for the summary line.
class Capture : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            double ms = r.GetAdjustedRealTime();   // already in the benchmark's unit (ms)
            if (r.benchmark_name().find("BM_BatchedSprites") == 0) g_frameMs = ms;
            if (r.benchmark_name().find("BM_NaiveCopies") == 0) g_naiveMs = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetMinimumEchoLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ratio = g_naiveMs > 0 ? g_frameMs / g_naiveMs : 0.0;
    std::printf("batched %.2f ms/frame with %d draw calls; one copy per sprite %.2f ms/frame with %d; batched/copies time %.2f\n",
                g_frameMs, g_drawCalls, g_naiveMs, kSprites, ratio);
    if (ratio > 1)
        std::printf("on this software renderer the one-copy-per-sprite peer is %.0f%% faster than the batched path\n",
                    (ratio - 1) * 100);
    const double empty = FrameNs(0);
    const double per1k = PerSpriteNs(1000, empty), per10k = PerSpriteNs(10000, empty), per100k = PerSpriteNs(100000, empty);
    std::printf("empty frame %.3f ms; whole frame per small sprite beyond it: %.1f ns at 1k, %.1f ns at 10k, %.1f ns at 100k\n",
                empty / 1e6, per1k, per10k, per100k);
    std::printf("RESULT frame_ms=%.3f copies_ms=%.3f batched_over_copies=%.3f draw_calls=%d sprites=%d "
                "per_sprite_10k_over_1k=%.3f per_sprite_100k_over_1k=%.3f\n",
                g_frameMs, g_naiveMs, ratio, g_drawCalls, kSprites, per10k / per1k, per100k / per1k);
    return 0;
}
