// dino-museum: command line, platform choice and the main loop.
//
//   dino-museum [--content DIR] [--user-dir DIR] [--safe-area L,T,R,B] [--debug] [--ads-debug] [--software] [--fullscreen]
//   dino-museum --version
//   dino-museum --headless --script FILE|- [--seed N] [--size WxH] [--fps N] [--dpi N] [--locale L]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>

#include "app/DebugScene.h"
#include "app/HostServices.h"
#include "engine/audio/Synth.h"
#include "engine/core/Context.h"
#include "engine/core/Core.h"
#include "engine/core/MemoryTrim.h"
#include "engine/platform/Application.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/storage/Preferences.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/scenes/AdsParts.h"
#include "game/scenes/GameScenes.h"

namespace {

struct Options {
    std::string content, userDir, script, locale;
    bool headless = false, debug = false, software = false, adsDebug = false, fullscreen = false;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int width = 1280, height = 720, fps = 60;
    float dpi = 0;
    engine::SafeAreaInsets safeArea;
};

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: dino-museum [--content DIR] [--user-dir DIR] [--safe-area L,T,R,B] [--debug] [--ads-debug] [--software] [--fullscreen]\n"
                 "       dino-museum --version\n"
                 "       dino-museum --headless --script FILE|- [--seed N] [--size WxH] [--fps N] [--dpi N] [--locale L]\n");
}

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Returns an error message, empty when the command line is fine.
std::string Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--debug") o.debug = true;
        else if (a == "--software") o.software = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--ads-debug") o.adsDebug = true;
        else if (a == "--help" || a == "-h") return "help";
        else if (a == "--version") return "version";
        else if (a == "--content") { if (!value(o.content)) return "--content needs a folder"; }
        else if (a == "--user-dir") { if (!value(o.userDir)) return "--user-dir needs a folder"; }
        else if (a == "--script") { if (!value(o.script)) return "--script needs a file (or - for standard input)"; }
        else if (a == "--locale") { if (!value(o.locale)) return "--locale needs a locale such as es_ES"; }
        else if (a == "--seed") {
            if (!value(v)) return "--seed needs a number";
            char* end = nullptr;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end) return "--seed needs a whole number, not '" + v + "'";
            o.seedGiven = true;
        } else if (a == "--fps") {
            if (!value(v) || !ParseInt(v, 1, 1000, n)) return "--fps needs a whole number from 1 to 1000";
            o.fps = static_cast<int>(n);
        } else if (a == "--dpi") {
            if (!value(v) || !ParseInt(v, 10, 2000, n)) return "--dpi needs a whole number from 10 to 2000";
            o.dpi = float(n);
        } else if (a == "--size") {
            long long w = 0, h = 0;
            auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), 16, 8192, w) || !ParseInt(v.substr(x + 1), 16, 8192, h))
                return "--size needs WIDTHxHEIGHT in pixels, e.g. 1920x1080";
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--safe-area") {
            long long p[4];
            if (!value(v)) return "--safe-area needs L,T,R,B pixel insets";
            std::size_t start = 0;
            for (int k = 0; k < 4; ++k) {
                std::size_t comma = v.find(',', start);
                std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!ParseInt(part, 0, 4096, p[k]) || (k < 3 && comma == std::string::npos) || (k == 3 && comma != std::string::npos))
                    return "--safe-area needs four pixel insets L,T,R,B, e.g. 0,0,0,40";
                start = comma + 1;
            }
            o.safeArea = {int(p[0]), int(p[1]), int(p[2]), int(p[3])};
        } else {
            return "unknown option '" + a + "'";
        }
    }
    if (o.headless && o.script.empty()) return "--headless needs --script FILE (or - for standard input)";
    if (!o.headless && !o.script.empty()) return "--script runs only with --headless";
    return {};
}

// The first scene: the game's scene 0, or the developer's scene while there is none.
void StartScenes(bool adsDebug) {
    EnableAdsDebug(adsDebug);
    RegisterGameScenes();
    if (!engine::BuildSettings::Find(0)) app::RegisterDebugScene(0);
    engine::SceneManager::LoadSceneAsync(0);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string err = Parse(argc, argv, o);
    if (err == "version") {
        std::printf("dino-museum %s\n", DM_VERSION);
        return 0;
    }
    if (err == "help") {
        Usage(stdout);
        return 0;
    }
    if (!err.empty()) {
        std::fprintf(stderr, "dino-museum: %s\n", err.c_str());
        Usage(stderr);
        return 2;
    }

    std::string content = o.content.empty() ? engine::Resources::LocateContent(argc > 0 ? argv[0] : "") : o.content;
    if (content.empty()) {
        std::fprintf(stderr, "dino-museum: the content folder was not found next to the executable or in the working directory\n");
        return 2;
    }
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(content, ec)) {
            std::fprintf(stderr, "dino-museum: the content folder '%s' cannot be read — pass --content DIR with the game's content folder\n",
                         content.c_str());
            return 2;
        }
    }
    engine::BoundAllocatorArenas();   // before the first worker thread starts
    // The run's engine; the folders and locale go into it once it is fresh.
    engine::Context context;
    auto configure = [&] {
        engine::Resources::SetContentRoot(content);
        engine::Paths::SetUserDir(o.userDir.empty() ? engine::Paths::DefaultUserDir() : o.userDir);
        if (!o.locale.empty()) engine::Application::SetLocale(o.locale);
        // The theme takes longer to make than everything else before the first frame together:
        // made beside the start-up, it is ready when the splash asks for it.
        engine::Synth::Prefetch("music_theme");
    };

    if (o.headless) {
        engine::HeadlessRunner runner(o.fps);   // manual clock, deterministic loads
        configure();
        engine::Random::InitState(o.seedGiven ? o.seed : 0);
        engine::Preferences::Open(engine::Paths::InUserDir("prefs.bin"));
        engine::HeadlessPlatform platform;
        engine::PlatformOptions po;
        po.width = o.width;
        po.height = o.height;
        po.dpi = o.dpi > 0 ? o.dpi : 96;
        po.safeArea = o.safeArea;
        if (!platform.Open(po)) return 3;
        app::StartHostServices(true, o.locale);
        StartScenes(o.adsDebug);
        if (o.debug) app::AddFpsReadout();
        engine::Automation automation({&platform, [&runner] { runner.Frame(); }, o.fps});
        int code = automation.RunScript(o.script, "dino-museum", std::cout, std::cerr);
        if (code == 0) engine::Preferences::Save();
        engine::Preferences::Flush();
        engine::Engine::Shutdown();
        app::StopHostServices();
        platform.Close();
        return code;
    }

    engine::Engine::Reset(std::make_shared<engine::RealClock>());
    configure();
    // Registering the scenes reads every species (their roars are synthesised): begun here, it
    // runs while the display opens, and registration finds it done (the catalogue's lock makes
    // a reader that comes early wait for it).
    std::jthread speciesAhead([] { SO_Dinosaur::LoadAll(); });
    engine::Random::InitState(o.seedGiven ? o.seed : static_cast<std::uint64_t>(std::random_device{}()));
    engine::Preferences::Open(engine::Paths::InUserDir("prefs.bin"));
    engine::SdlPlatform platform;
    engine::PlatformOptions po;
    po.dpi = o.dpi;
    po.safeArea = o.safeArea;
    po.softwareRenderer = o.software;
    po.fullscreen = o.fullscreen;
    po.rememberWindow = true;
    // Drawn on the CPU, the window's pixels go straight to its surface: without this SDL would
    // present them through a GL renderer, loading the whole GL stack for nothing.
    if (o.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The splash's art is made on its worker while the window and the GPU driver come up; the
    // scene itself is built in the first frame, when both are there.
    bool started = false;
    po.beforeRenderer = [&] {
        app::StartHostServices(false, o.locale);
        StartScenes(o.adsDebug);
        started = true;
    };
    if (!platform.Open(po)) {
        if (started) {
            engine::Engine::Shutdown();
            app::StopHostServices();
        }
        return 3;
    }
    if (o.debug) app::AddFpsReadout();
    platform.Run();
    engine::Preferences::Save();
    engine::Preferences::Flush();
    engine::Engine::Shutdown();
    app::StopHostServices();
    platform.Close();
    return 0;
}
