// A small game for scene-flow tests: the main menu holds the game's persistent root (DDOL,
// MainGame, EventsManager, camera, overlay canvas, buttons, curtains, music); every build index
// is a stand-in scene with one root named after its index.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/AdsSeam.h"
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

struct AdsLog {
    std::vector<std::string> calls;
    AdsLog() {
        AdsSeam::Connect({[this](bool c) { calls.push_back(c ? "ShowBanner(true)" : "ShowBanner(false)"); },
                          [this] { calls.push_back("HideBanner"); },
                          [this] { calls.push_back("ShowInterstitialAd"); }});
    }
    ~AdsLog() { AdsSeam::Disconnect(); }
    int Count(const std::string& c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }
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
