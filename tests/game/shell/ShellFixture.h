// A small game for scene-flow tests: the main menu holds the persistent root (DDOL, MainGame,
// EventsManager, camera, overlay canvas, buttons, curtains) built from bare objects; every other
// build index is an empty scene with one root named after its index.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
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

inline void BuildRoot() {
    GameObject* root = GameObject::Create("GameRoot");
    root->AddComponent<DDOL>();
    auto* mg = root->AddComponent<MainGame>();
    root->AddComponent<EventsManager>();
    GameObject* cam = Child(root, "Main Camera");
    cam->SetTag("MainCamera");
    GameObject* canvas = Child(root, "GameCanvas", false);
    mg->GameCanvas = canvas;
    mg->HomeButton = Child(canvas, "HomeButton");
    mg->BackButton = Child(canvas, "BackButton");
    mg->CloseInspectButton = Child(canvas, "CloseInspectButton");
    mg->DigButton = Child(canvas, "DigButton");
    mg->CameraDragObject = Child(cam, "CameraDrag", false);
    mg->TransitionToMuseumCanvas = Child(root, "TransitionToMuseumCanvas", false);
    mg->TransitionToDigCanvas = Child(root, "TransitionToDigCanvas", false);
    mg->BannerBackground = Child(root, "BannerBackground");
}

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
    static MainGame* mg() { return MainGame::Instance.get(); }
    static int active() { return engine::SceneManager::GetActiveScene().buildIndex(); }
    static bool On(const engine::Ref<GameObject>& g) { return g && g->activeSelf(); }
};

}  // namespace shell_test
