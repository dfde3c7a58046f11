// A small game for scene-flow tests: the main menu holds the game's persistent root (DDOL,
// MainGame, EventsManager, camera, overlay canvas, buttons, curtains, music); every build index
// is a stand-in scene with one root named after its index.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "game/scenes/ShellScenes.h"
#include "ads/manager/AdsManager.h"
#include "game/shell/DDOL.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MainGame.h"
#include "tests/support/TestWorld.h"

namespace shell_test {

using engine::GameObject;

inline GameObject* Child(GameObject* parent, const char* name, bool active = true) {
    GameObject* g = GameObject::Create(name, parent->transform());
    g->SetActive(active);
    return g;
}

// The game's own persistent root; the stand-in menu scene builds it, as the real one does.
inline void BuildRoot() { BuildPersistentRoot(); }

// Kept out of this header so that it pulls in no UI headers (ShellFixture.cpp).
bool TapObject(testing_support::TestWorld& world, const std::string& name);

// An ads manager whose start-up stays off, with this recorder as its adapter: the scene flow's
// requests go through the manager's own gates (no phase here) and are written down.
struct AdsLog : Quorvel::IAdsSystem {
    std::vector<std::string> calls;
    Quorvel::AdsSystemEvents events;
    engine::Ref<Quorvel::AdsManager> manager;
    AdsLog() {
        GameObject* g = GameObject::Create("TestAdsManager");
        auto* m = g->AddComponent<Quorvel::AdsManager>();
        m->SetEnabled(false);
        m->m_adsSystem = this;
        engine::DontDestroyOnLoad(g);
        manager = m;
    }
    ~AdsLog() override {
        if (Quorvel::AdsManager* m = manager.get()) m->m_adsSystem = nullptr;
        Quorvel::AdsManager::Instance = nullptr;
    }
    int Count(const std::string& c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }

    Quorvel::AdNetwork NetworkName() const override { return Quorvel::AdNetwork::ADMOB; }
    void Initialize() override {}
    bool IsSDKInitialized() const override { return true; }
    bool ShouldShowBanner() const override { return false; }
    bool IsBannerShowing() const override { return false; }
    float GetBannerHeight() const override { return 0; }
    void ShowBanner(bool c) override { calls.push_back(c ? "ShowBanner(true)" : "ShowBanner(false)"); }
    void HideBanner() override { calls.push_back("HideBanner"); }
    void DestroyBanner() override { calls.push_back("DestroyBanner"); }
    bool WillInterstitialBeShown() const override { return true; }
    bool IsInterstitialAdLoaded() const override { return true; }
    void ShowInterstitialAd() override { calls.push_back("ShowInterstitialAd"); }
    bool IsRewardedAdLoaded() const override { return false; }
    void ShowRewarded() override {}
    Quorvel::AdsSystemEvents& Events() override { return events; }
};

class ShellTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    AdsLog ads;

    void SetUp() override {
        engine::PlayerPrefs::Open(world.userDir() + "/prefs.bin");
        engine::BuildSettings::Clear();
        for (int i = 0; i <= 7; ++i) {
            engine::SceneDefinition def{i, "Scene" + std::to_string(i), nullptr, nullptr};
            def.build = [i](engine::Scene) {
                GameObject::Create("Scene" + std::to_string(i) + "Root");
                if (i == 1) BuildRoot();
            };
            engine::BuildSettings::Register(std::move(def));
        }
        LoadAndWait(1);
    }
    void TearDown() override { engine::BuildSettings::Clear(); }

    void LoadAndWait(int index) {
        engine::SceneManager::LoadSceneAsync(index);
        world.Frame();
    }
    // A finger's tap on the middle of a visible object, as a child would make it.
    // False when the object is not on screen.
    bool Tap(const std::string& name) { return TapObject(world, name); }
    static MainGame* mg() { return MainGame::Instance.get(); }
    static int active() { return engine::SceneManager::GetActiveScene().buildIndex(); }
    static bool On(const engine::Ref<GameObject>& g) { return g && g->activeSelf(); }
};

}  // namespace shell_test
