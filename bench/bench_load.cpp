// Scene changes without frozen frames: the game run headless with every frame drawn on the
// software renderer, from the splash through the menu, Play, the dig, every bone scratched free,
// the puzzle, the colouring and the feeding to the unlock card and the museum, and home again. Each frame's wall time is kept; for every change of the active scene
// the longest frame from one second before it to one second after is held against the median
// frame of the whole run. Loads run as in the game (see below); DM_BENCH_DETERMINISTIC=1 runs the
// test mode instead, where every run draws the same frames.
// Last line: RESULT longest_frame_over_median=<worst change> <from>_to_<to>=... for each change
// It also prints the peak resident memory while each scene was the active one (the kernel's
// high-water mark, reset at every change once what the scene before let go of has gone back,
// so a transient inside a frame counts).
// DM_BENCH_MEMORY=1 prints, for every scene, what held the memory at its most resident frame
// (bench/MemoryBreakdown.h).
// DM_BENCH_FRAMES=1 prints every frame around a change: its time, draw calls, covered pixels.
// DM_BENCH_HASH=1 prints a hash of every frame's pixels, to hold two builds' drawing against
// each other; DM_BENCH_SHOTS="DIR N N ..." saves frames N ... there as BMP files.
#include <algorithm>
#include <regex>
#include <set>
#include <utility>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "bench/MemoryBreakdown.h"
#include "bench/ProcessMemory.h"
#include "engine/core/Core.h"
#include "engine/core/MemoryTrim.h"
#include "engine/core/ReleaseQueue.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/RenderPipeline.h"
#include "game/dig/Bone.h"
#include "game/scenes/GameScenes.h"

using namespace engine;
using bench::StatusMb;
using bench::ResetPeak;
using SteadyClock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// What the screen holds, read from the automation's dump (active objects only).
struct Seen {
    std::set<std::string> active;
    std::vector<std::string> bones, pieces, foods;
    std::vector<std::pair<int, int>> partPoints;   // on-screen centres of the colouring's parts
    bool has(const std::string& name) const { return active.count(name) > 0; }
};

Seen Look(Automation& automation) {
    std::istringstream in("dump -\n");
    std::ostringstream out, err;
    automation.Run(in, out, err);
    Seen s;
    const std::string text = out.str();
    const auto at = text.find('{');
    if (at == std::string::npos) return s;
    const json dump = json::parse(text.substr(at), nullptr, false);
    if (!dump.is_object()) return s;
    static const std::regex piece("Piece[0-9]+"), food("Food[0-9]+_.*"), part(".+_Part[0-9]+");
    for (const auto& o : dump.value("objects", json::array())) {
        if (!o.value("active", false)) continue;
        const std::string name = o.value("name", "");
        s.active.insert(name);
        for (const auto& c : o.value("components", json::array()))
            if (c == "Bone") s.bones.push_back(name);
        if (std::regex_match(name, piece)) s.pieces.push_back(name);
        if (std::regex_match(name, food)) s.foods.push_back(name);
        if (std::regex_match(name, part) && o.contains("rect") && o.contains("screen") && o["screen"].is_array() &&
            o["screen"].size() >= 2)
            s.partPoints.push_back({int(o["screen"][0].get<double>()), int(o["screen"][1].get<double>())});
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    BoundAllocatorArenas();   // as the game's start-up does
    std::string content = Resources::LocateContent(argc > 0 ? argv[0] : "");
    if (content.empty()) content = "content";
    HeadlessRunner runner(60);
    // Loads run as in the game: rasters on the background rasteriser, a prepared scene waiting
    // until its art is on the device. Frames hashed or saved need every run to draw the same,
    // so those runs (and DM_BENCH_DETERMINISTIC=1) take the test mode, where a raster is made at
    // once on the main thread and a scene starts without waiting for its uploads.
    const bool sameEveryRun = std::getenv("DM_BENCH_HASH") || std::getenv("DM_BENCH_SHOTS") || std::getenv("DM_BENCH_DETERMINISTIC");
    SceneManager::SetDeterministicLoads(sameEveryRun);
    Log::SetEcho(false);
    Resources::SetContentRoot(content);
    Random::InitState(7);
    HeadlessPlatform platform;
    PlatformOptions o;
    o.width = 1280;
    o.height = 720;
    o.softwareRenderer = true;
    if (!platform.Open(o)) return 1;
    platform.renderEveryFrame = true;
    RegisterGameScenes();
    SceneManager::LoadSceneAsync(0);

    struct FrameRecord {
        double ms;
        std::string scene;
        int drawCalls;
        double coveredPixels;
    };
    std::vector<FrameRecord> frames;
    const bool hashes = std::getenv("DM_BENCH_HASH") != nullptr;
    std::vector<std::uint64_t> frameHashes;
    std::string shotDir;
    std::set<std::size_t> shots;
    if (const char* wanted = std::getenv("DM_BENCH_SHOTS")) {
        std::istringstream in(wanted);
        in >> shotDir;
        for (std::size_t n; in >> n;) shots.insert(n);
    }
    auto look = [&] {
        SDL_Surface* screen = platform.surface();
        if (!screen || (!hashes && !shots.count(frames.size() - 1))) return;
        if (hashes) {
            std::uint64_t h = 1469598103934665603ull;   // FNV-1a over the rows' bytes
            for (int y = 0; y < screen->h; ++y) {
                const auto* row = static_cast<const unsigned char*>(screen->pixels) + std::size_t(y) * std::size_t(screen->pitch);
                for (int x = 0; x < screen->w * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
            }
            frameHashes.push_back(h);
        }
        if (shots.count(frames.size() - 1))
            SDL_SaveBMP(screen, (shotDir + "/frame" + std::to_string(frames.size() - 1) + ".bmp").c_str());
    };
    // The game's loads are paced at 60 frames a second, as a child's screen would show them, so
    // the workers get the real time the frames stand for. The wait between frames keeps its core
    // busy: sleeping there let the processor slow down, and every frame, the median with them,
    // took half as long again. The test mode runs frames back to back (a curtain's 2 s wait
    // lasts well under a second) unless DM_BENCH_PACED=1 paces it too.
    const bool paced = !sameEveryRun || std::getenv("DM_BENCH_PACED") != nullptr;
    // Peak resident memory while each scene was active, in the order they came.
    std::vector<std::pair<std::string, double>> peaks;
    // With DM_BENCH_MEMORY, what held the memory at each scene's most resident frame.
    const bool breakdowns = std::getenv("DM_BENCH_MEMORY") != nullptr;
    std::vector<std::pair<double, bench::MemoryBreakdown>> most;   // (resident MB, breakdown) per entry of peaks
    ResetPeak();
    auto frame = [&] {
        const auto t0 = SteadyClock::now();
        runner.Frame();
        frames.push_back({std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count(),
                          SceneManager::GetActiveScene().name(), RenderPipeline::lastStats().drawCalls,
                          RenderPipeline::lastStats().coveredPixels});
        look();
        const std::string& scene = frames.back().scene;
        // What a change lets go of goes back over the frames after it: until it has all gone,
        // the memory is still the scene before's.
        if ((peaks.empty() || peaks.back().first != scene) && ReleaseQueue::pending() == 0) {
            // The peak so far belongs to the scene before (and this change's frames with it).
            if (!peaks.empty()) peaks.back().second = std::max(peaks.back().second, StatusMb("VmHWM"));
            peaks.push_back({scene, 0});
            most.push_back({0, {}});
            ResetPeak();
        }
        if (breakdowns && !most.empty())
            if (const double rss = StatusMb("VmRSS"); rss > most.back().first)
                most.back() = {rss, bench::MemoryBreakdown::Sample(o.width, o.height)};
        if (paced) {
            const auto next = t0 + std::chrono::microseconds(1'000'000 / 60);
            while (SteadyClock::now() < next) std::this_thread::yield();
        }
    };
    Automation automation({&platform, frame, 60});
    std::ostringstream out, err;
    auto run = [&](const std::string& script) {
        std::istringstream in(script);
        return automation.Run(in, out, err) == 0;
    };
    std::set<std::string> dragged;
    bool ok = run("wait 6\ntap-object PlayButton\nwait 3.5\n");
    std::string scratch;
    for (auto* b : GameObject::FindObjectsOfType<::Bone>()) scratch += "scratch-object " + b->gameObject()->name() + " 1\n";
    ok = ok && !scratch.empty() && run(scratch + "wait 3\n");
    // On through the puzzle, the colouring and the feeding to the unlock card and the museum,
    // played the way a child would: look at what is on screen, act, wait.
    bool museum = false;
    for (int step = 0; ok && step < 300 && !museum; ++step) {
        const Seen s = Look(automation);
        if (s.has("PlayAgainButton") && s.has("MuseumButton")) {
            ok = run("wait 2\ntap-object MuseumButton\nwait 4\n");
            museum = true;
        } else if (s.has("TestFullScreenAd") && s.has("AdCloseButton")) {
            ok = run("tap-object AdCloseButton\nwait 1\n");
        } else if (!s.bones.empty()) {
            std::string more;
            for (const auto& b : s.bones) more += "scratch-object " + b + " 1\n";
            ok = run(more + "wait 3\n");
        } else if (!s.pieces.empty()) {
            // One piece a look: a piece in its place may leave the scene.
            std::string next = s.pieces.front();
            for (const auto& p : s.pieces)
                if (!dragged.count(p)) {
                    next = p;
                    break;
                }
            dragged.insert(next);
            ok = run("drag-object " + next + " Slot" + next.substr(5) + " 0.6\nwait 0.5\n");
        } else if (s.has("ColorDoneButton")) {
            ok = run("tap-object ColorDoneButton\nwait 3\n");
        } else if (!s.partPoints.empty() && s.has("Color0")) {
            std::string taps;
            int colour = 0;
            for (const auto& at : s.partPoints)
                taps += "tap-object Color" + std::to_string(1 + colour++ % 8) + "\nwait 0.2\ntap " +
                        std::to_string(at.first) + " " + std::to_string(at.second) + "\nwait 0.3\n";
            ok = run(taps + "wait 1\n");
        } else if (!s.foods.empty() && s.has("Bowl")) {
            ok = run("drag-object " + s.foods.front() + " Bowl 0.6\nwait 2\n");
        } else {
            ok = run("wait 1\n");
        }
    }
    ok = ok && museum;
    // And home again: what the menu holds after a whole game.
    ok = ok && Look(automation).has("HomeButton") && run("tap-object HomeButton\nwait 6\n");
    if (!ok) std::printf("the run did not go as planned: %s\n", err.str().c_str());

    if (!peaks.empty()) peaks.back().second = std::max(peaks.back().second, StatusMb("VmHWM"));
    std::map<std::string, double> peakOf;   // a scene seen again is named with its visit (Intro_2)
    std::map<std::string, int> visits;
    std::vector<std::string> names;          // by entry of peaks
    std::printf("peak resident memory by scene:");
    for (const auto& [scene, mb] : peaks) {
        std::string name = scene.empty() ? "none" : scene;
        if (const int n = ++visits[name]; n > 1 && name != "none") name += "_" + std::to_string(n);
        std::printf(" %s %.1f MB", name.c_str(), mb);
        peakOf[name] = std::max(peakOf[name], mb);
        names.push_back(name);
    }
    std::printf("\n");
    if (breakdowns)
        for (std::size_t i = 0; i < peaks.size(); ++i) most[i].second.Print(names[i].c_str(), peaks[i].second);

    std::vector<double> all;
    for (auto& f : frames) all.push_back(f.ms);
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("%zu frames at 1280x720, median %.2f ms\n", frames.size(), median);
    std::string results;
    double worst = 0;
    const bool perFrame = std::getenv("DM_BENCH_FRAMES") != nullptr;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].scene == frames[i - 1].scene) continue;
        const std::size_t lo = i > 60 ? i - 60 : 0, hi = std::min(frames.size(), i + 60);
        double longest = 0, fromChange = 0;
        std::size_t at = lo;
        for (std::size_t k = lo; k < hi; ++k) {
            if (frames[k].ms > longest) longest = frames[k].ms, at = k;
            if (k >= i) fromChange = std::max(fromChange, frames[k].ms);
            if (perFrame)
                std::printf("  frame %5zu (%+4d) %7.2f ms  %4d calls  %5.2f Mpx  %s\n", k, int(k) - int(i), frames[k].ms,
                            frames[k].drawCalls, frames[k].coveredPixels / 1e6, frames[k].scene.c_str());
        }
        const double ratio = longest / median;
        worst = std::max(worst, ratio);
        std::string from = frames[i - 1].scene.empty() ? "none" : frames[i - 1].scene;
        std::string to = frames[i].scene.empty() ? "none" : frames[i].scene;
        // The second before a change may hold the old scene's own heavy drawing (a celebration),
        // so the new scene's first second is shown apart.
        std::printf("%-12s -> %-12s longest frame %.2f ms (%+d frames from the change) = %.1fx median; "
                    "from the change on %.2f ms = %.1fx\n",
                    from.c_str(), to.c_str(), longest, int(at) - int(i), ratio, fromChange, fromChange / median);
        char buf[160];
        std::snprintf(buf, sizeof buf, " %s_to_%s=%.2f", from.c_str(), to.c_str(), ratio);
        results += buf;
    }
    for (std::size_t i = 0; i < frameHashes.size(); ++i)
        std::printf("hash %zu %s %016llx\n", i, frames[i].scene.c_str(), static_cast<unsigned long long>(frameHashes[i]));
    for (const auto& [name, mb] : peakOf) {
        char buf[160];
        std::snprintf(buf, sizeof buf, " peak_rss_mb_%s=%.1f", name.c_str(), mb);
        results += buf;
    }
    std::printf("RESULT longest_frame_over_median=%.2f%s\n", worst, results.c_str());
    platform.Close();
    Engine::Shutdown();
    return ok ? 0 : 1;
}
