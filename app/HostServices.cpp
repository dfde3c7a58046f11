#include "app/HostServices.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Core.h"
#include "engine/net/Http.h"
#include "engine/platform/Application.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HostBridge.h"
#include "services/analytics/AnalyticsServices.h"

namespace app {

void StartHostServices(bool headless, const std::string& locale) {
    // Said once, at the start: a parent should know before the child paints a dinosaur.
    if (std::string reason; !engine::Paths::UserDirWritable(reason))
        engine::Log::Warning("the user folder '" + engine::Paths::userDir() + "' cannot be written (" + reason +
                             "): settings and dinosaurs will not be kept after this game");
    if (!engine::Log::OpenFile(engine::Paths::InUserDir("game.log")))
        engine::Log::Warning("the log file cannot be opened in the user folder; logging to the terminal only");
    if (!locale.empty()) engine::HostBridge::SetLocaleOverride(locale);
    engine::Application::SetUrlOpener([](const std::string& url) { return engine::OpenUrlWithDesktop(url); });
    engine::Automation::SetAudioPausedReader([] { return engine::AudioSystem::outputPaused(); });
    engine::AudioSystem::Init(headless ? engine::AudioBackend::Headless : engine::AudioBackend::Sdl);
    // A headless run must see the same frames every time: no background memory readings there.
    if (!headless) engine::HostBridge::StartLowMemoryMonitor();
}

void StopHostServices() {
    // Services first (they may still write their last lines), then the HTTP workers, so no
    // thread outlives the objects it reports to.
    services::AnalyticsServices::Reset();
    engine::Http::Default().Shutdown();
    engine::HostBridge::Shutdown();
    engine::AudioSystem::Shutdown();
    engine::Log::CloseFile();
}

}  // namespace app
