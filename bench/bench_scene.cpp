// Real frames on the software renderer (what headless runs and machines without a GPU use): the
// dig, the celebration, and crowds of 10 and 50 idling puppets, at 1280x720 and 1920x1080. For
// each: the frame's drawing time, the screen pixels it covers (overdraw included), and the floor,
// the same number of pixels alpha-blended as whole-screen copies by the same renderer in the
// same run. A scene at 1.0x its floor draws as fast as SDL blends.
// `--screenshots DIR` saves every scene as drawn, to set side by side with another build.
// Last line: RESULT dig_720_over_floor=... dig_1080_over_floor=... celebration_1080_over_floor=...
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonRenderer.h"
#include "engine/core/Core.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "game/dig/Bone.h"
#include "game/scenes/GameScenes.h"

using namespace engine;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 30;

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Figure {
    std::string name;
    int width, height;
    double drawMs = 0, covered = 0, floorMs = 0;
    double over() const { return floorMs > 0 ? drawMs / floorMs : 0; }
};

// The floor: `pixels` screen pixels alpha-blended with SDL's copy, as whole-screen copies and one
// partial band, from a texture with soft alpha like the game's art.
double FloorMs(SDL_Renderer* r, int w, int h, double pixels) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                (std::uint32_t((x + y) % 255) << 24) | 0x00C08040u;
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    const double screens = pixels / (double(w) * h);
    const int whole = static_cast<int>(screens);
    const int rows = static_cast<int>(std::lround((screens - whole) * h));
    std::vector<double> ms;
    for (int f = 0; f < kFrames; ++f) {
        const auto t0 = SteadyClock::now();
        for (int i = 0; i < whole; ++i) SDL_RenderCopy(r, t, nullptr, nullptr);
        if (rows > 0) {
            SDL_Rect band{0, 0, w, rows};
            SDL_RenderCopy(r, t, &band, &band);
        }
        SDL_RenderFlush(r);
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    }
    SDL_DestroyTexture(t);
    return Median(ms);
}

// Drawing only, on the state as it stands: the median of kFrames draws.
void Measure(HeadlessPlatform& platform, Figure& f) {
    std::vector<double> ms;
    platform.RenderNow();  // uploads anything new
    SDL_RenderFlush(platform.renderer());
    for (int i = 0; i < kFrames; ++i) {
        const auto t0 = SteadyClock::now();
        platform.RenderNow();
        SDL_RenderFlush(platform.renderer());
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    }
    f.drawMs = Median(ms);
    f.covered = RenderPipeline::lastStats().coveredPixels;
    f.floorMs = FloorMs(platform.renderer(), f.width, f.height, f.covered);
}

std::string g_content;
std::string g_shots;   // --screenshots DIR

// A fresh engine for each scene (the runner makes it): content folder and seed.
void Fresh() {
    Log::SetEcho(false);
    Resources::SetContentRoot(g_content);
    Random::InitState(7);
}

bool Open(HeadlessPlatform& platform, int w, int h) {
    PlatformOptions o;
    o.width = w;
    o.height = h;
    o.softwareRenderer = true;
    return platform.Open(o);
}

// The game itself: the menu, Play, the dig, every bone scratched free, the celebration.
bool Game(int w, int h, std::vector<Figure>& out) {
    HeadlessRunner runner(60);
    Fresh();
    HeadlessPlatform platform;
    if (!Open(platform, w, h)) return false;
    RegisterGameScenes();
    SceneManager::LoadSceneAsync(0);
    Automation automation({&platform, [&runner] { runner.Frame(); }, 60});
    std::ostringstream sink, err;
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        return automation.Run(in, sink, err) == 0;
    };
    bool ok = run("wait 6\ntap-object PlayButton\nwait 3.5\n");
    Figure dig{"dig", w, h};
    if (ok) Measure(platform, dig);
    auto shot = [&](const char* name) {
        if (!g_shots.empty()) platform.Screenshot(g_shots + "/" + name + "_" + std::to_string(h) + ".png");
    };
    if (ok) shot("dig");
    std::string scratch;
    for (auto* b : GameObject::FindObjectsOfType<::Bone>()) scratch += "scratch-object " + b->gameObject()->name() + " 1\n";
    ok = ok && !scratch.empty() && run(scratch + "wait 1.8\n");
    Figure celebration{"celebration", w, h};
    if (ok) Measure(platform, celebration);
    if (ok) shot("celebration");
    if (!ok) std::printf("the game did not reach the celebration at %dx%d: %s\n", w, h, err.str().c_str());
    out.push_back(dig);
    out.push_back(celebration);
    platform.Close();
    Engine::Shutdown();
    return ok;
}

// A crowd of idling puppets at about the size the game shows them.
bool Puppets(int count, int w, int h, std::vector<Figure>& out) {
    HeadlessRunner runner(60);
    Fresh();
    HeadlessPlatform platform;
    if (!Open(platform, w, h)) return false;
    auto* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    const char* species[] = {"rex", "sail", "trike"};
    auto mood = AnimatorController::Load("mood");
    for (int i = 0; i < count; ++i) {
        GameObject* g = GameObject::Create("Puppet");
        g->transform()->SetPosition({Random::Range(-7.5f, 7.5f), Random::Range(-4.0f, 2.5f), 0});
        const float s = Random::Range(0.3f, 0.45f);
        g->transform()->SetLocalScale({s, s, 1});
        auto* r = g->AddComponent<SkeletonRenderer>();
        if (!r->SetPuppet(species[i % 3])) return false;
        auto* a = g->AddComponent<Animator>();
        a->SetController(mood);
        a->SetFloat("idleNum", Random::Range(0.0f, 2.0f));
    }
    runner.Frames(10);
    Figure f{"puppets" + std::to_string(count), w, h};
    Measure(platform, f);
    if (!g_shots.empty())
        platform.Screenshot(g_shots + "/puppets" + std::to_string(count) + "_" + std::to_string(h) + ".png");
    out.push_back(f);
    platform.Close();
    Engine::Shutdown();
    return true;
}

double Over(const std::vector<Figure>& all, const std::string& name, int h) {
    for (const Figure& f : all)
        if (f.name == name && f.height == h) return f.over();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_content = Resources::LocateContent(argc > 0 ? argv[0] : "");
    if (g_content.empty()) g_content = "content";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--screenshots") g_shots = argv[i + 1];
    std::vector<Figure> all;
    bool ok = true;
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        ok = Game(w, h, all) && ok;
        ok = Puppets(10, w, h, all) && ok;
        ok = Puppets(50, w, h, all) && ok;
    }
    std::printf("%-12s %10s %9s %12s %9s %8s\n", "scene", "size", "draw ms", "covered px", "floor ms", "x floor");
    for (const Figure& f : all)
        std::printf("%-12s %5dx%-4d %9.2f %12.0f %9.2f %8.2f\n", f.name.c_str(), f.width, f.height, f.drawMs, f.covered,
                    f.floorMs, f.over());
    std::printf("RESULT dig_720_over_floor=%.2f dig_1080_over_floor=%.2f celebration_720_over_floor=%.2f "
                "celebration_1080_over_floor=%.2f puppets10_1080_over_floor=%.2f puppets50_1080_over_floor=%.2f\n",
                Over(all, "dig", 720), Over(all, "dig", 1080), Over(all, "celebration", 720), Over(all, "celebration", 1080),
                Over(all, "puppets10", 1080), Over(all, "puppets50", 1080));
    return ok ? 0 : 1;
}
