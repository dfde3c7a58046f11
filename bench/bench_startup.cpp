// Start-up and memory, headless on the software renderer at 1920x1080 (DM_BENCH_SIZE=WxH for
// another screen, e.g. the game's own default 1280x720): time from entering main
// to the first drawn frame with content, then the peak resident memory at the menu, in the dig
// and at the celebration, with a breakdown of what holds it (bench/MemoryBreakdown.h).
// Last line: RESULT first_frame_ms=... peak_rss_mb_menu=... peak_rss_mb_dig=... peak_rss_mb_celebration=...
// DM_BENCH_TRACE=1 prints the peak and current resident memory after every scripted frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/MemoryBreakdown.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/core/MemoryTrim.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"
#include "game/dig/Bone.h"
#include "game/scenes/GameScenes.h"

using namespace engine;
using bench::StatusMb;
using SteadyClock = std::chrono::steady_clock;

namespace {

int kWidth = 1920, kHeight = 1080;

using Memory = bench::MemoryBreakdown;

double Mb(std::size_t bytes) { return Memory::Mb(bytes); }

Memory Sample() { return Memory::Sample(kWidth, kHeight); }

void PrintLargest(const char* scene) {
    if (!std::getenv("DM_BENCH_TEXTURES")) return;
    int n = 0;
    for (const auto& e : TextureCache::Entries()) {
        if (n++ == 12) break;
        std::printf("  %-12s %5dx%-5d %6.2f MB (CPU copy %6.2f) uses %ld %s\n", scene, e.width, e.height,
                    e.width * double(e.height) * 4 / (1 << 20), double(e.cpuBytes) / (1 << 20), e.uses, e.key.c_str());
    }
}

void Print(const char* scene, const Memory& m) { m.Print(scene, m.peak); }
}  // namespace

int main(int argc, char** argv) {
    const auto start = SteadyClock::now();
    if (const char* size = std::getenv("DM_BENCH_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192) kWidth = w, kHeight = h;
    }
    BoundAllocatorArenas();   // as the game's start-up does
    std::string content = Resources::LocateContent(argc > 0 ? argv[0] : "");
    if (content.empty()) content = "content";
    HeadlessRunner runner(60);
    Log::SetEcho(false);
    Resources::SetContentRoot(content);
    Synth::Prefetch("music_theme");  // as the game's start-up does
    Random::InitState(7);
    HeadlessPlatform platform;
    PlatformOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.softwareRenderer = true;
    if (!platform.Open(o)) return 1;
    RegisterGameScenes();
    SceneManager::LoadSceneAsync(0);
    double firstFrameMs = -1;
    for (int f = 0; f < 600 && firstFrameMs < 0; ++f) {
        runner.Frame();
        platform.RenderNow();
        if (RenderPipeline::lastStats().coveredPixels > 0)
            firstFrameMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    }
    // DM_BENCH_TRACE=1 prints the resident memory after every frame, to see where a peak forms.
    const bool trace = std::getenv("DM_BENCH_TRACE") != nullptr;
    int frame = 0;
    Automation automation({&platform, [&] {
                               runner.Frame();
                               if (trace)
                                   std::printf("frame %5d hwm %6.1f rss %6.1f MB textures %5.1f device %5.1f scene %s\n", frame,
                                               StatusMb("VmHWM"), StatusMb("VmRSS"), Mb(TextureCache::bytes()), Mb(Texture::deviceBytes()),
                                               SceneManager::GetActiveScene().name().c_str());
                               ++frame;
                           },
                           60});
    std::ostringstream out, err;
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        return automation.Run(in, out, err) == 0;
    };
    bool ok = run("wait 6\n");
    platform.RenderNow();
    const Memory menu = Sample();
    PrintLargest("menu");
    ok = ok && run("tap-object PlayButton\nwait 3.5\n");
    platform.RenderNow();
    const Memory dig = Sample();
    PrintLargest("dig");
    std::string scratch;
    for (auto* b : GameObject::FindObjectsOfType<::Bone>()) scratch += "scratch-object " + b->gameObject()->name() + " 1\n";
    ok = ok && !scratch.empty() && run(scratch + "wait 1.8\n");
    platform.RenderNow();
    const Memory celebration = Sample();
    PrintLargest("celebration");
    if (!ok) std::printf("the run did not go as planned: %s\n", err.str().c_str());

    std::printf("screen %dx%d\n", kWidth, kHeight);
    std::printf("first frame with content: %.1f ms after entering main\n", firstFrameMs);
    Print("menu", menu);
    Print("dig", dig);
    Print("celebration", celebration);
    std::printf("RESULT first_frame_ms=%.1f peak_rss_mb_menu=%.1f peak_rss_mb_dig=%.1f peak_rss_mb_celebration=%.1f "
                "textures_mb_dig=%.1f audio_mb_dig=%.1f\n",
                firstFrameMs, menu.peak, dig.peak, celebration.peak, dig.textures, dig.audio);
    platform.Close();
    Engine::Shutdown();
    return ok ? 0 : 1;
}
