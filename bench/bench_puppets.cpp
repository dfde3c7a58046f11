// Puppet cost: 200 dinosaur puppets of the three species idling (mood animator, blended idle
// variations) and drawn by the headless software renderer at 1280x720. Prints milliseconds per
// whole frame and the split between posing (animation stage) and drawing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonRenderer.h"
#include "engine/core/Core.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"

using namespace engine;

// Builds a fixed crowd of animated puppets in front of one camera, then measures it in two passes.
// The first times whole frames through the runner; the second calls the animation step and the
// draw directly, so each gets its own figure. The drawing load is then worked out from the
// puppets' meshes, and medians are printed, ending with a RESULT line. Set-up has to come first:
// content root, platform, camera, puppets, then a few untimed frames.
int main(int argc, char** argv) {
    const int kPuppets = 200, kFrames = 240;
    float kScaleMin = 0.1f, kScaleMax = 0.15f;  // about 60 x 40 screen pixels each
    // Both scales must be given, as a single argument is ignored. std::stof throws on text that is
    // not a number.
    if (argc > 2) { kScaleMin = std::stof(argv[1]); kScaleMax = std::stof(argv[2]); }
    Log::SetEcho(false);
    HeadlessRunner runner(60);
    std::string content = Resources::LocateContent(argc > 0 ? argv[0] : "");
    if (content.empty()) content = "content";
    Resources::SetContentRoot(content);

    HeadlessPlatform platform;
    PlatformOptions options;
    options.width = 1280;
    options.height = 720;
    options.softwareRenderer = true;
    if (!platform.Open(options)) {
        std::printf("headless platform did not open\n");
        return 1;
    }
    platform.renderEveryFrame = true;
    GameObject::Create("Camera")->AddComponent<Camera>();

    const char* species[] = {"rex", "sail", "trike", "neck", "wing", "crest"};
    auto mood = AnimatorController::Load("mood");
    // A fixed seed gives the same positions, scales and idle values on each run, so timings
    // compare like with like.
    Random::InitState(7);
    for (int i = 0; i < kPuppets; ++i) {
        GameObject* g = GameObject::Create("Puppet");
        // A crowd across the view (pass other scales as arguments: bench_puppets 0.25 0.45).
        g->transform()->SetPosition({Random::Range(-8.0f, 8.0f), Random::Range(-4.5f, 3.0f), 0});
        float s = Random::Range(kScaleMin, kScaleMax);
        g->transform()->SetLocalScale({s, s, 1});
        auto* r = g->AddComponent<SkeletonRenderer>();
        // Species are dealt out in turn: with six names, puppet 7 takes index 1, "sail". 200
        // puppets make 33 full turns plus two, so the first two names get 34 each and the others
        // 33.
        if (!r->SetPuppet(species[i % std::size(species)])) {
            std::printf("puppet %s did not load (content folder: %s)\n", species[i % std::size(species)], content.c_str());
            return 1;
        }
        auto* a = g->AddComponent<Animator>();
        a->SetController(mood);
        a->SetFloat("idleNum", Random::Range(0.0f, 2.0f));
    }
    runner.Frames(10);  // warm up: atlases uploaded, lists grown

    using clock = std::chrono::steady_clock;
    std::vector<double> frameMs, poseMs, drawMs;
    for (int f = 0; f < kFrames; ++f) {
        auto t0 = clock::now();
        runner.Frame();
        auto t1 = clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // The two halves measured alone, on the same state.
    for (int f = 0; f < 60; ++f) {
        auto t0 = clock::now();
        // t1 both ends the posing time and starts the drawing time, so nothing falls between the
        // two.
        AnimationSystem::Step(1.0f / 60);
        auto t1 = clock::now();
        platform.RenderNow();
        auto t2 = clock::now();
        poseMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        drawMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes its vector by value, so sorting leaves the caller's samples in order. An even count
    // gives the upper middle value: index 120 of 240 frames. The vector must not be empty.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Screen pixels the puppets' triangles cover (overdraw included): the software renderer's load.
    double covered = 0;
    // 72 pixels per world unit, which holds for a view 10 units high on the 720-pixel screen.
    const float ppu = 720 / 10.0f;
    for (SkeletonRenderer* r : GameObject::FindObjectsOfType<SkeletonRenderer>()) {
        PuppetMesh mesh;
        r->BuildMesh(mesh);
        // Testing t + 2 avoids the unsigned wrap that size() - 2 would give on an empty mesh.
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            Vector2 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
                    c = mesh.vertices[mesh.indices[t + 2]].position;
            // Half the cross product of two edges is the triangle's area; fabs makes either
            // winding count as positive. Scaling by ppu twice turns square units into pixels: legs
            // of 1 unit give 0.5 * 72 * 72 = 2592. Nothing is clipped, so parts beyond the screen
            // edge count too.
            covered += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2 * ppu * ppu;
        }
    }
    const RenderStats& stats = RenderPipeline::lastStats();
    double frame = median(frameMs);
    std::printf("puppets=%d frames=%d at 1280x720 (software renderer)\n", kPuppets, kFrames);
    std::printf("frame:  %.3f ms median\n", frame);
    std::printf("posing: %.3f ms median\n", median(poseMs));
    std::printf("covered: %.0f screen pixels of triangles per frame (%.1f screens)\n", covered, covered / (1280.0 * 720));
    std::printf("drawing: %.3f ms median, %d draw calls, %d triangles\n", median(drawMs), stats.drawCalls, stats.triangles);
    std::printf("RESULT frame_ms=%.3f puppets=%d pose_ms=%.3f draw_ms=%.3f draw_calls=%d\n", frame, kPuppets, median(poseMs),
                median(drawMs), stats.drawCalls);
    platform.Close();
    Engine::Shutdown();
    return 0;
}
