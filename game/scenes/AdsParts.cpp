/*
 * Connects the ads manager to the game and adds it to the persistent services. Registration first
 * fills the manager's static host callbacks and adapter factories, then registers the debugger
 * template, and finally queues the function that builds the manager object. The debug flag is read
 * both during registration and when the manager is built, so it has to be set before either
 * happens.
 */
#include "game/scenes/AdsParts.h"

#include "ads/adapters/admob/AdmobAdsSystem.h"
#include "ads/adapters/levelplay/LevelPlayAdsSystem.h"
#include "ads/debugger/AdsDebuggerTemplate.h"
#include "ads/manager/AdsManager.h"
#include "ads/manager/AdsSceneSettings.h"
#include "ads/revenue/SingularAdImpressionTracker.h"
#include "engine/core/Core.h"
#include "engine/platform/HostBridge.h"
#include "game/analytics/DeviceHealthEvents.h"
#include "game/analytics/FirebaseManager.h"
#include "game/scenes/AdsTestScene.h"
#include "game/scenes/ShellScenes.h"
#include "services/host/HostClasses.h"

using namespace engine;

namespace {

bool g_adsDebug = false;  // --ads-debug: the overlay and the ads test scene; never in a child's run

// Presents the two plain values from the ads host as the device interface that LogLowMemory takes;
// it exists only for the length of that call.
struct ReportedDevice : IDeviceInfo {
    int megabytes;
    std::string model;
    ReportedDevice(int mb, std::string m) : megabytes(mb), model(std::move(m)) {}
    std::int64_t systemMemoryMegabytes() const override { return megabytes; }
    std::string deviceModel() const override { return model; }
};

void WireAdsToGame() {
    Quorvel::AdsHost& host = Quorvel::AdsManager::host;
    // Instance is looked up at each call rather than captured, so the answer is simply false while
    // there is no Firebase manager.
    host.isRemoteReady = [] { return FirebaseManager::Instance && FirebaseManager::Instance->isRemoteReady_; };
    host.sendLowMemory = [](int mb, const std::string& model) { return DeviceHealthEvents::LogLowMemory(ReportedDevice(mb, model)); };
    host.sendAnr = [](int count) { return DeviceHealthEvents::LogAnr(count); };
    // Each factory adds its adapter to the object it is handed, so no adapter component is created
    // until the factory is called.
    Quorvel::AdsManager::adapterFactories[Quorvel::AdNetwork::LEVELPLAY] = [](GameObject& owner) -> Quorvel::IAdsSystem* {
        return owner.AddComponent<Quorvel::LevelPlayAdsSystem>();
    };
    Quorvel::AdsManager::adapterFactories[Quorvel::AdNetwork::ADMOB] = [](GameObject& owner) -> Quorvel::IAdsSystem* {
        return owner.AddComponent<Quorvel::AdmobAdsSystem>();
    };
}

void AddAdsManager(GameObject&) {
    if (Quorvel::AdsManager::Instance) return;  // the persistent one from an earlier splash runs on
    GameObject* g = GameObject::Create(services::SystemControlQRVHost::kStallReceiver);
    // Inside the scene's construction the component wakes later; a second manager removes
    // itself then.
    auto* ads = g->AddComponent<Quorvel::AdsManager>();
    Quorvel::ApplyAdsSceneSettings(*ads, Resources::PathOf("services/ads.json"));
    // Comes after the scene settings so that the command-line flag wins over them; without the
    // flag, their value stands.
    if (g_adsDebug) ads->m_enableDebugger = true;
    DontDestroyOnLoad(g);
    // Revenue reports go with the manager for the whole run.
    GameObject* tracker = GameObject::Create("SingularAdImpressionTracker");
    tracker->AddComponent<Quorvel::SingularAdImpressionTracker>();
    DontDestroyOnLoad(tracker);
}

}  // namespace

void EnableAdsDebug(bool on) { g_adsDebug = on; }

void RegisterAdsParts() {
    WireAdsToGame();
    Quorvel::RegisterAdsDebuggerTemplate({.testSceneName = g_adsDebug ? AdsTestNames::kScene : ""});
    if (g_adsDebug) RegisterAdsTestScene();
    AddServicesPart(AddAdsManager);
}
