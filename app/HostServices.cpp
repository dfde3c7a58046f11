#include "app/HostServices.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Core.h"
#include "engine/net/Http.h"
#include "engine/platform/Application.h"
#include "engine/platform/Automation.h"
#include "engine/platform/HostBridge.h"
#include "services/analytics/AnalyticsServices.h"
#include "services/adnetwork/SandboxAdNetwork.h"
#include "services/consent/SandboxConsentService.h"
#include "services/mediation/SandboxMediationSdk.h"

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
    // A scripted run checks which address would open (the bridge logs it) but starts no browser
    // or store on the machine it runs on.
    if (headless)
        engine::HostBridge::SetLauncher([](const std::vector<std::string>& argv) {
            engine::Log::Info("HostBridge: headless run, '" + argv.front() + "' not started");
            return true;
        });
    engine::Automation::SetAudioPausedReader([] { return engine::AudioSystem::outputPaused(); });
    engine::AudioSystem::Init(headless ? engine::AudioBackend::Headless : engine::AudioBackend::Sdl);
    // A headless run must see the same frames every time: no background memory readings there.
    if (!headless) engine::HostBridge::StartLowMemoryMonitor();
    // The consent sandbox asks the parent in the window, in both modes, so scripts can see it.
    auto consent = std::make_shared<services::SandboxConsentService>();
    consent->presenter = services::ConsentFormViewPresenter();
    // A headless run asks only when its --locale says so, not by the terminal's language.
    if (headless) consent->countryCode = [country = engine::ParseLocale(locale).country] { return country; };
    services::ConsentServices::Install(consent);
    // The mediation sandbox draws its labelled test ads in the window, in both modes.
    auto mediation = std::make_shared<services::SandboxMediationSdk>();
    mediation->presenter = services::MediationTestAdViews();
    services::MediationServices::Install(mediation);
    // The ad network sandbox draws labelled test ads in the window and keeps a request log,
    // so a run can be checked for the children's-game rules afterwards.
    auto network = std::make_shared<services::SandboxAdNetwork>();
    network->presenter = services::SandboxAdViewPresenter();
    network->SetLogPath(engine::Paths::InUserDir("ads/requests.jsonl"));
    services::AdNetworks::Install(network);
}

void StopHostServices() {
    // Services first (they may still write their last lines), then the HTTP workers, so no
    // thread outlives the objects it reports to.
    services::AnalyticsServices::Reset();
    services::ConsentServices::Reset();
    services::MediationServices::Reset();
    services::AdNetworks::Reset();
    engine::Http::Default().Shutdown();
    engine::HostBridge::Shutdown();
    engine::AudioSystem::Shutdown();
    engine::Log::CloseFile();
}

}  // namespace app
