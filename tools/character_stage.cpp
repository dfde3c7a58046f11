// A stage for the guide, the victory celebration and the unlock card, driven by the automation
// commands (wait, tap, screenshot, ...) so their look can be checked and captured without
// playing through a whole minigame.
//
//   character_stage --show celebration --script FILE|-
//   character_stage --show unlock --species ID --script FILE|-
//   character_stage --show guide --script FILE|-    (close-up: in at 0 s, happy at 1.5 s,
//                                                    celebration at 3 s, out at 5 s)
//   options: --content DIR, --size WxH (default 1920x1080), --fps N
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <chrono>
#include <string>

#include "engine/core/Core.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/DinoTemplates.h"
#include "game/characters/Tiny.h"
#include "game/scenes/CharacterTemplates.h"
#include "game/shell/EventsManager.h"

using namespace engine;

namespace {

struct Options {
    std::string show = "celebration";
    int species = 0;
    std::string script = "-";
    std::string content;
    int width = 1920, height = 1080, fps = 60;
};

constexpr const char* kGround =
    "<svg xmlns='http://www.w3.org/2000/svg' width='2400' height='300' viewBox='0 0 1800 300' preserveAspectRatio='none'>"
    "<path d='M0 60 Q450 0 900 40 Q1350 80 1800 30 L1800 300 L0 300 Z' fill='#7BC96F'/>"
    "<path d='M0 60 Q450 0 900 40 Q1350 80 1800 30' fill='none' stroke='#5FAE55' stroke-width='10'/>"
    "<path d='M0 150 Q600 110 1200 150 Q1500 170 1800 140 L1800 300 L0 300 Z' fill='#B07A4A'/>"
    "</svg>";

void BuildStage(const Options& o) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->SetBackgroundColor(Color::FromHex(0x8FD3FF));
    GameObject::Create("Hub")->AddComponent<EventsManager>();

    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -3.5f, 0});
    auto* r = ground->AddComponent<SpriteRenderer>();
    r->SetSprite(Sprite::Create(Texture::FromSvgString(kGround), 100));

    GameObject* guide = GameObject::Instantiate(*Resources::LoadTemplate("Tiny"), Vector3{-6.2f, -3.3f, 0});
    Tiny* tiny = guide->GetComponent<Tiny>();

    if (o.show == "guide") {
        cam->GetComponent<Camera>()->SetOrthographicSize(2.0f);
        guide->transform()->SetPosition({0, -1.6f, 0});
        Ref<Tiny> t(tiny);
        struct Cue { float at; void (Tiny::*move)(); };
        static const Cue cues[] = {{0.0f, &Tiny::In}, {1.5f, static_cast<void (Tiny::*)()>(&Tiny::Happy)},
                                   {3.0f, &Tiny::Celebration}, {5.0f, &Tiny::Out}};
        for (const Cue& c : cues)
            [](Ref<Tiny> who, Cue cue) -> Task {
                co_await Delay(std::chrono::milliseconds(static_cast<int>(cue.at * 1000)));
                if (who) (who.get()->*cue.move)();
            }(t, c);
        return;
    }
    if (o.show == "celebration") {
        GameObject* overlay = GameObject::Instantiate(*Resources::LoadTemplate("VictoryCelebration"));
        Ref<GameObject> later(overlay);
        MainThread::Post([later] { if (later) later->SetActive(true); });  // as a minigame does when it is won
        return;
    }

    tiny->In();
    GameObject* cardObject = GameObject::Instantiate(*Resources::LoadTemplate("CanvasUnlock"));
    cardObject->SetActive(true);  // as the feeding scene does once the dinosaur has eaten
    auto* card = cardObject->GetComponent<CanvasUnlock>();
    const SO_Dinosaur* def = nullptr;
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
        if (d->ID == o.species) def = d;
    if (!def) {
        std::fprintf(stderr, "character_stage: no species with ID %d in content/species\n", o.species);
        std::exit(2);
    }
    // The species file's picture, or the puppet templates' own while the file names none.
    const Template* picture = def->UnlockImage ? def->UnlockImage.get() : nullptr;
    const auto& species = DinoTemplates::Species();
    if (!picture && def->ID >= 0 && def->ID < static_cast<int>(species.size()))
        picture = Resources::LoadTemplate(DinoTemplates::UnlockName(species[static_cast<std::size_t>(def->ID)].slug));
    // A child's painting: a few cheerful colours, one per area.
    const std::vector<Color> painted{Color::FromHex(0x5DD39E), Color::FromHex(0xFFC83D), Color::FromHex(0xFF6B6B),
                                     Color::FromHex(0x4D9DE0), Color::FromHex(0xB58CFF), Color::FromHex(0xFF9F43)};
    card->Init(picture, painted, def->Name, def->Roar);
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& v) { if (i + 1 >= argc) return false; v = argv[++i]; return true; };
        std::string v;
        if (a == "--show" && next(v)) o.show = v;
        else if (a == "--species" && next(v)) o.species = std::atoi(v.c_str());
        else if (a == "--script" && next(v)) o.script = v;
        else if (a == "--content" && next(v)) o.content = v;
        else if (a == "--fps" && next(v)) o.fps = std::atoi(v.c_str());
        else if (a == "--size" && next(v)) {
            if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2) return false;
        } else return false;
    }
    return (o.show == "celebration" || o.show == "unlock" || o.show == "guide") && o.fps > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: character_stage --show celebration|unlock|guide [--species ID] [--script FILE|-] "
                             "[--content DIR] [--size WxH] [--fps N]\n");
        return 2;
    }
    const std::string content = o.content.empty() ? Resources::LocateContent(argv[0]) : o.content;
    if (content.empty()) {
        std::fprintf(stderr, "character_stage: no content folder found; pass --content DIR\n");
        return 2;
    }
    // The runner starts a fresh engine; the content folder belongs to it, so it is set after.
    HeadlessRunner runner(o.fps);
    Resources::SetContentRoot(content);
    Random::InitState(1);
    HeadlessPlatform platform;
    PlatformOptions po;
    po.width = o.width;
    po.height = o.height;
    po.dpi = 96;
    if (!platform.Open(po)) return 3;
    Tweens::Init();
    RegisterCharacterTemplates();
    DinoTemplates::RegisterAll();
    BuildSettings::Register({0, "CharacterStage", nullptr, [o](Scene) { BuildStage(o); }});
    SceneManager::LoadSceneAsync(0);

    Automation automation({&platform, [&runner] { runner.Frame(); }, o.fps});
    int code = automation.RunScript(o.script, "character_stage", std::cout, std::cerr);
    platform.Close();
    Engine::Shutdown();
    return code;
}
