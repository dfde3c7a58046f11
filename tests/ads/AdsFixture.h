// A headless world with an ads manager driven by test adapters: a remote-config stand-in that
// holds "AdSettings", a scripted consent sandbox, a fixed country and memory size, and one
// recording adapter class per network.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ads/manager/AdsManager.h"
#include "ads/manager/SystemControlQRV.h"
#include "engine/platform/HostBridge.h"
#include "engine/storage/Preferences.h"
#include "services/analytics/AnalyticsServices.h"
#include "services/consent/SandboxConsentService.h"
#include "tests/support/TestWorld.h"

namespace Quorvel::Test {

struct FakeRemoteConfig : services::IRemoteConfigService {
    std::map<std::string, std::string> values;
    // The loading calls do nothing and never call back. Readiness comes from the fixture's
    // remoteReady flag instead, and values are read straight from the map.
    void SetDefaultsAsync(const std::map<std::string, std::string>&, std::function<void()>) override {}
    void FetchAndActivateAsync(FetchCallback) override {}
    void CancelFetch() override {}
    std::string GetString(std::string_view key) const override {
        // The map's default comparison needs a std::string key, hence the copy. A key that is not
        // there answers with an empty string.
        auto it = values.find(std::string(key));
        return it == values.end() ? std::string() : it->second;
    }
};

// Records every call of the contract; each network is its own class with its own notices.
template <AdNetwork N>
class TestAdapter : public engine::Component, public IAdsSystem, public IAdmobExtras {
public:
    // Each network's instantiation has its own copy, so a test can raise one network's event
    // without an adapter pointer and without touching the other's.
    static inline AdsSystemEvents events;
    static inline std::vector<std::string> calls;  // shared, like the class-level events
    // The interstitial starts out loaded, so when the manager answers that none is, the answer
    // comes from the manager's own gate.
    bool sdkReady = false, bannerWanted = false, bannerShowing = false, interstitialLoaded = true;

    AdNetwork NetworkName() const override { return N; }
    // Only the call is recorded; the SDK stays unready until a test calls ReadyNow, which keeps
    // the time in between under the test's control.
    void Initialize() override { calls.push_back("Initialize"); }
    bool IsSDKInitialized() const override { return sdkReady; }
    bool ShouldShowBanner() const override { return bannerWanted; }
    bool IsBannerShowing() const override { return bannerShowing; }
    float GetBannerHeight() const override { return 0.1f; }
    // This sets the wish only. bannerShowing is left alone, because asking for a banner does not
    // mean that one is on screen.
    void ShowBanner(bool collapsible) override {
        bannerWanted = true;
        calls.push_back(collapsible ? "ShowBanner(true)" : "ShowBanner(false)");
    }
    void HideBanner() override {
        bannerWanted = false;
        calls.push_back("HideBanner");
    }
    // Unlike HideBanner, this also ends the showing state.
    void DestroyBanner() override {
        bannerWanted = false;
        bannerShowing = false;
        calls.push_back("DestroyBanner");
    }
    bool WillInterstitialBeShown() const override { return interstitialLoaded; }
    bool IsInterstitialAdLoaded() const override { return interstitialLoaded; }
    void ShowInterstitialAd() override { calls.push_back("ShowInterstitialAd"); }
    bool IsRewardedAdLoaded() const override { return true; }
    void ShowRewarded() override { calls.push_back("ShowRewarded"); }
    AdsSystemEvents& Events() override { return events; }
    void ShowRewardedInterstitial() override { calls.push_back("ShowRewardedInterstitial"); }
    bool CanShowRewardedInterstitial() const override { return true; }
    bool IsAppOpenAdLoaded() const override { return true; }
    void ShowAppOpenAd() override { calls.push_back("ShowAppOpenAd"); }
    void SetAppPausedInternally() override { calls.push_back("SetAppPausedInternally"); }

    static void ReadyNow(TestAdapter* a) {
        // The flag is set before the event, so a handler that asks IsSDKInitialized gets true.
        // Each further call raises the event again, which tests use to repeat the replay.
        a->sdkReady = true;
        events.OnSDKInitialized.Raise();
    }
};
using FirstAdapter = TestAdapter<AdNetwork::ADMOB>;
using MediationAdapter = TestAdapter<AdNetwork::LEVELPLAY>;

struct AdsFixture : ::testing::Test {
    testing_support::TestWorld world;
    std::shared_ptr<FakeRemoteConfig> remote = std::make_shared<FakeRemoteConfig>();
    std::shared_ptr<services::SandboxConsentService> consent = std::make_shared<services::SandboxConsentService>();
    // The hooks read this field and the ones below through the captured fixture at call time, so a
    // test may change them after construction.
    bool remoteReady = true;
    std::string country = "DE";
    int memoryMB = 3072;
    std::vector<std::string> lines;           // every Log line
    std::vector<std::pair<int, std::string>> lowMemorySent;
    std::vector<int> anrSent;
    // When false, the two send hooks record nothing and report failure to the manager.
    bool analyticsThere = true;

    AdsFixture() {
        services::AnalyticsServices::Install(std::static_pointer_cast<services::IRemoteConfigService>(remote));
        services::ConsentServices::Install(consent);
        consent->countryCode = [this] { return country; };
        AdsManager::ClearEvents();
        // A leftover instance would make this test's first manager remove itself as a second one.
        AdsManager::Instance = nullptr;
        FirstAdapter::events = {};
        MediationAdapter::events = {};
        FirstAdapter::calls.clear();
        MediationAdapter::calls.clear();
        AdsManager::adapterFactories = {
            {AdNetwork::ADMOB, [](engine::GameObject& g) -> IAdsSystem* { return g.AddComponent<FirstAdapter>(); }},
            {AdNetwork::LEVELPLAY, [](engine::GameObject& g) -> IAdsSystem* { return g.AddComponent<MediationAdapter>(); }}};
        AdsManager::host = {};
        AdsManager::host.isRemoteReady = [this] { return remoteReady; };
        // An empty country becomes nullopt here, meaning that the country is unknown, while the
        // consent hook above passes the string on as it is.
        AdsManager::host.countryCode = [this]() -> std::optional<std::string> {
            if (country.empty()) return std::nullopt;
            return country;
        };
        AdsManager::host.systemMemorySize = [this] { return memoryMB; };
        AdsManager::host.deviceModel = [] { return std::string("Test Phone"); };
        AdsManager::host.sendLowMemory = [this](int mb, const std::string& model) {
            if (analyticsThere) lowMemorySent.push_back({mb, model});
            return analyticsThere;
        };
        AdsManager::host.sendAnr = [this](int count) {
            if (analyticsThere) anrSent.push_back(count);
            return analyticsThere;
        };
        // This must come after ClearEvents, which would otherwise take the handler off again. Log
        // lines are kept from here on for the whole test.
        AdsManager::OnLogSent.Add([this](const std::string& text, AdLogContext) { lines.push_back(text); });
    }
    // The log handler and the hooks capture this fixture, so they are dropped before its members
    // are destroyed.
    ~AdsFixture() override {
        AdsManager::ClearEvents();
        AdsManager::host = {};
        AdsManager::adapterFactories.clear();
        services::ConsentServices::Reset();
        services::AnalyticsServices::Reset();
    }

    // A manager on its own object, set up by `configure` before it starts.
    AdsManager* Make(const std::function<void(AdsManager&)>& configure = {}) {
        // Fields can still be set after AddComponent because the manager starts only when frames
        // run. configure comes last and so can override the defaults below.
        AdsManager* m = engine::GameObject::Create("AdsManager")->AddComponent<AdsManager>();
        m->m_detectANR = false;
        m->m_debugGeography = services::DebugGeography::NotEEA;
        m->m_useBanner = m->m_useInterstitial = true;
        if (configure) configure(*m);
        return m;
    }
    // Started, consent done and the adapter chosen (or none).
    AdsManager* Started(const std::function<void(AdsManager&)>& configure = {}) {
        AdsManager* m = Make(configure);
        // The limit is 30 seconds. A timeout marks the test as failed but does not stop it, and
        // the manager is still returned.
        EXPECT_TRUE(world.RunUntil([m] { return m->IsAdNetworkSelected(); }, 30)) << "no network choice";
        world.Frames(2);
        return m;
    }
    // Compares whole lines, not parts of them, and covers lines from all managers made in the
    // test.
    bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    template <typename A> A* Adapter(AdsManager* m) { return m->gameObject()->GetComponent<A>(); }
};

}  // namespace Quorvel::Test
