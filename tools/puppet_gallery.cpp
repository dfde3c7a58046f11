// Renders every puppet in every mood to PNG strips, unpainted and painted with a sample
// palette, so the art and the animations can be judged side by side.
//   puppet_gallery [--content DIR] [--out DIR] [--puppets rex,sail,trike] [--ppu PIXELS_PER_UNIT]
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/Puppet.h"
#include "engine/anim/PuppetSnapshot.h"
#include "engine/core/Core.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Dinosaur.h"

using namespace engine;

namespace {
// The loop flag matters twice in main: it chooses how the sampled times are spaced and is handed
// to Apply.
struct Mood {
    const char* label;
    const char* animation;
    bool loop;
};

// Each entry becomes one row of a sheet, top to bottom in this order.
const Mood kMoods[] = {
    {"idle0", "idle0", true}, {"idle1", "idle1", true}, {"idle2", "idle2", true}, {"happy", "happy", false},
    {"eat", "eat", false},    {"dislike", "dislike", false}, {"dead", "dead", true},
};

const Color kPalette[] = {Color::FromHex(0xFF6B6B), Color::FromHex(0x5DD39E), Color::FromHex(0x4D9DE0),
                          Color::FromHex(0xFFC83D), Color::FromHex(0xA98BE8), Color::FromHex(0xFF9F5A)};

// Colours the slots whose names contain Part1 to Part9. Nine areas share six colours, so Part7
// takes the first colour again (6 % 6 = 0).
void Paint(Skeleton& sk) {
    for (int area = 0; area < 9; ++area) {
        std::string tag = "Part" + std::to_string(area + 1);
        for (Slot& s : sk.slots())
            if (s.name().find(tag) != std::string::npos) s.color = kPalette[area % 6];
    }
}

// Empty pieces are dropped: "rex,,sail" gives two names, and an empty string gives none, which
// main treats as a request for every species.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    for (std::string part; std::getline(ss, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}
// The species' templates on screen through the engine's own renderer: the colouring setting
// (lifeless, outline and silhouette) and the museum setting, painted, idling.
bool RenderScenes(const std::string& out) {
    HeadlessRunner runner(60);
    HeadlessPlatform platform;
    PlatformOptions options;
    options.width = 1280;
    options.height = 720;
    if (!platform.Open(options)) return false;
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetBackgroundColor(Color::FromHex(0xD8F3FF));
    DinoTemplates::RegisterAll();
    bool ok = true;
    for (int scene = 0; scene < 3; ++scene) {
        // The third round zooms in, which is why it has its own smaller positions and scales
        // below.
        cam->SetOrthographicSize(scene == 2 ? 2.2f : 5);
        std::vector<GameObject*> made;
        for (std::size_t i = 0; i < DinoTemplates::Species().size(); ++i) {
            const auto& sp = DinoTemplates::Species()[i];
            GameObject* g = GameObject::Instantiate(*Resources::LoadTemplate(DinoTemplates::PrefabName(sp.slug)));
            made.push_back(g);
            auto* d = g->GetComponent<Dinosaur>();
            // Rotates the palette so neighbours differ: species 1 gets colours 1 to 5 and then 0.
            // The index may not exceed 6, the palette's size, or the ranges become invalid.
            std::vector<Color> colors(kPalette + i, kPalette + 6);
            colors.insert(colors.end(), kPalette, kPalette + i);
            if (scene == 0) d->InitForColorGame(nullptr);
            else d->InitForMuseum(&colors);
            if (scene == 2) {
                // Close-ups side by side: one species per third of the frame.
                g->transform()->SetPosition({-2.6f + 2.6f * float(i), -0.8f, 0});
                g->transform()->SetLocalScale({0.3f, 0.3f, 1});
            } else {
                // Indices 0, 1 and 2 land at x = -5.6, 0 and 5.6.
                g->transform()->SetPosition({-5.6f + 5.6f * float(i), -2.8f, 0});
                g->transform()->SetLocalScale({0.6f, 0.6f, 1});
            }
            // The shadow and the bowl belong to the museum setting, so the colouring round leaves
            // them as the template has them.
            if (scene >= 1) {
                d->_GroundShadow->gameObject()->SetActive(true);
                d->GetBowl()->parent()->gameObject()->SetActive(true);
            }
        }
        // Lets the idle animation get under way before the picture; 2.2 s is about 132 frames at
        // 60 a second.
        runner.Seconds(scene == 0 ? 1.0 : 2.2);
        const char* names[] = {"/scene_colouring.png", "/scene_museum.png", "/scene_closeup.png"};
        std::string file = out + names[scene];
        // Screenshot stands first so that it still runs after an earlier one failed, while ok
        // remembers that failure.
        ok = platform.Screenshot(file) && ok;
        std::printf("%s\n", file.c_str());
        // Cleared at once, so this round's dinosaurs are not in the next round's picture.
        for (GameObject* g : made) DestroyImmediate(g);
    }
    platform.Close();
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    std::string content = "content", out = "gallery";
    float ppu = 55;      // pixels per world unit in the strips
    std::vector<std::string> puppets;  // every species' puppet unless --puppets names some
    // Options are read as pairs of name and value; a last argument without a partner is not looked
    // at.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--content") content = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--puppets") puppets = Split(argv[i + 1]);
        else if (a == "--ppu") ppu = std::stof(argv[i + 1]);
    }
    Resources::SetContentRoot(content);
    if (puppets.empty())
        for (const PuppetPlacement& sp : DinoTemplates::Species()) puppets.push_back(sp.slug);
    std::filesystem::create_directories(out);
    // At the default 55 pixels per unit a frame is 495 by 357 pixels (357.5 cut down), so a sheet
    // of 5 frames and 7 moods is 2475 by 2499.
    const int frameW = static_cast<int>(9 * ppu), frameH = static_cast<int>(6.5f * ppu), frames = 5;
    int failures = 0;
    for (const std::string& name : puppets) {
        PuppetAsset asset = PuppetLibrary::Load(name);
        if (!asset) {
            std::fprintf(stderr, "puppet %s did not load\n", name.c_str());
            // A puppet that fails to load is counted and the rest are still drawn; the count
            // decides the exit code.
            ++failures;
            continue;
        }
        for (int painted = 0; painted < 2; ++painted) {
            RgbaImage sheet(frameW * frames, frameH * static_cast<int>(std::size(kMoods)));
            sheet.Fill(Color::FromHex(painted ? 0xD8F3FF : 0xF4F1EA));
            for (std::size_t m = 0; m < std::size(kMoods); ++m) {
                const Animation* anim = asset.data->FindAnimation(kMoods[m].animation);
                for (int f = 0; f < frames; ++f) {
                    // A new skeleton for each frame, so no pose carries over from the one before.
                    Skeleton sk(asset.data);
                    if (painted) Paint(sk);
                    sk.ResetPose();
                    // A loop's end is its start again, so its end is left out: a 1 s loop is
                    // sampled at 0, 0.2, 0.4, 0.6 and 0.8. A one-shot includes its last pose: 0,
                    // 0.25, 0.5, 0.75 and 1. A mood the puppet lacks shows the reset pose in all
                    // five frames.
                    float t = anim ? anim->duration * f / (kMoods[m].loop ? frames : frames - 1) : 0;
                    if (anim) sk.Apply(*anim, t, kMoods[m].loop);
                    sk.UpdateWorldTransform();
                    // The puppet serves to turn the pose into a mesh: its own skeleton is
                    // overwritten with the posed copy before AppendMesh reads it.
                    Puppet p;
                    p.SetAsset(asset);
                    *p.skeleton() = sk;
                    PuppetMesh mesh;
                    p.AppendMesh(Affine2{}, mesh);
                    // Skeleton origin (feet) at the bottom middle of the frame, y flipped.
                    Affine2 toPixel{ppu, 0, 0, -ppu, frameW * (f + 0.5f), frameH * (m + 1.0f) - 0.5f * ppu};
                    // At 55 pixels per unit, frame 0 of the first row has its origin at (247.5,
                    // 329.5): half of 495 across, and 357 less 27.5 down, which leaves half a unit
                    // below the feet.
                    DrawPuppetMesh(sheet, mesh, toPixel);
                }
            }
            std::string file = out + "/" + name + (painted ? "_painted" : "_white") + ".png";
            if (!sheet.SavePng(file)) ++failures;
            std::printf("%s\n", file.c_str());
        }
    }
    // Runs even when some strips failed, and writes into the folder created above.
    if (!RenderScenes(out)) ++failures;
    return failures == 0 ? 0 : 1;
}
