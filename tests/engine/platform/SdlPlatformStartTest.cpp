// The window's start-up: the first scene is prepared while the window and its renderer are made,
// and shows as soon as its art is ready.
#include "engine/platform/SdlPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

struct StartFixture {
    std::atomic<bool> release{false};
    std::vector<std::shared_ptr<Texture>> art;   // the prepared scene's, kept while it shows
};

}  // namespace

TEST(SdlPlatformStart, TheFirstSceneIsPreparedForTheWindowsSizeAndShowsOnceItsArtIsReady) {
    Context context;
    Engine::Reset(std::make_shared<RealClock>());
    SceneManager::SetDeterministicLoads(false);
    StartFixture f;
    // More art than one ordinary frame uploads: a first scene must not wait frames for it.
    BuildSettings::Register({0, "first",
                             [&f] {
                                 while (!f.release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 for (int i = 0; i < 3; ++i) {
                                     auto t = Texture::Create(1024, 1024, "art", false);
                                     TextureCache::QueueUpload(t);
                                     f.art.push_back(t);
                                 }
                             },
                             [](Scene) { GameObject::Create("Shown"); }});

    SdlPlatform platform;
    PlatformOptions po;
    po.width = 800;
    po.height = 450;
    po.softwareRenderer = true;
    int seenWidth = 0, seenHeight = 0;
    float seenPpu = 0;
    bool rendererYet = true;
    std::shared_ptr<AsyncOperation> load;
    po.beforeRenderer = [&] {
        seenWidth = Screen::width();
        seenHeight = Screen::height();
        seenPpu = Sprite::screenPixelsPerUnit();
        rendererYet = platform.renderer() != nullptr;
        load = SceneManager::LoadSceneAsync(0);
    };
    if (!platform.Open(po)) {
        f.release = true;
        Engine::Shutdown();
        GTEST_SKIP() << "no video driver here";
    }
    ASSERT_TRUE(load);
    EXPECT_FALSE(rendererYet);
    EXPECT_EQ(seenWidth, 800);
    EXPECT_EQ(seenHeight, 450);
    EXPECT_FLOAT_EQ(seenPpu, 45);
    // The real window agrees with what the preparation was told.
    EXPECT_EQ(Screen::width(), seenWidth);
    EXPECT_EQ(Screen::height(), seenHeight);

    Engine::Frame();   // a frame drawn before the art is made: the renderer now gates loads
    EXPECT_FALSE(load->isDone());
    f.release = true;
    for (int i = 0; i < 5000 && load->progress() < 0.9f; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(load->progress(), 0.9f);
    Engine::Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(TextureCache::pendingUploads(), 0u);
    EXPECT_TRUE(GameObject::Find("Shown"));

    Engine::Shutdown();
    f.art.clear();
    platform.Close();
}
