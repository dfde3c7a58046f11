// The menu's closed panels (settings, the parental area, the rating prompt) hold no pixels; each
// shows only once every picture in it is made, and its buttons wait for them too.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/UI.h"
#include "game/parental/ParentalController.h"
#include "game/parental/ParentalGate.h"
#include "game/rate/RateController.h"
#include "game/scenes/ParentalScene.h"
#include "game/scenes/RateScene.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/PanelPictures.h"
#include "tests/support/game/MenuSceneTest.h"

namespace {

using namespace engine;

// Files only the closed panels show.
constexpr const char* kPanelOnlyArt[] = {
    "settings_panel.svg", "switch_music_on.svg", "switch_music_off.svg", "switch_sound_on.svg", "switch_sound_off.svg",
    "parental/panel.svg", "panel_wide.svg",      "btn_link.svg",         "btn_social.svg",      "btn_digit.svg",
    "solution_box.svg",   "rate/panel.svg",      "stars.svg",            "btn_rate.svg",        "btn_never.svg",
};

class ClosedPanelsTest : public testing_support::MenuSceneTest {
protected:

    static GameObject* Root(const char* name) {
        for (PanelPictures* p : GameObject::FindObjectsOfType<PanelPictures>(true))
            if (p->gameObject()->name() == name) return p->gameObject();
        return nullptr;
    }
    // The on-demand pictures below `root` that are not made yet, and all of its pictures.
    static int Unmade(GameObject* root, int* all = nullptr) {
        int unmade = 0, count = 0;
        for (Image* image : root->GetComponentsInChildren<Image>(true)) {
            if (!image->sprite() || !image->sprite()->isSvg()) continue;
            ++count;
            unmade += !image->sprite()->rasterReady();
        }
        if (all) *all = count;
        return unmade;
    }
    static bool Shown(GameObject* root) {
        return root->activeInHierarchy() && CanvasGroup::EffectiveAlpha(root) > 0 && root->transform()->localScale().x > 0;
    }
};

TEST_F(ClosedPanelsTest, AClosedPanelHoldsNoPixelsAndOpensWithEveryPictureMade) {
    for (const auto& e : TextureCache::Entries())
        for (const char* file : kPanelOnlyArt) EXPECT_EQ(e.key.find(file), std::string::npos) << e.key;
    const struct {
        const char* root;
        const char* open;   // the tap that opens it; the rating prompt is shown by its controller
    } panels[] = {
        {"Panel", "tap-object SettingsButton"},
        {ParentalNames::kPanel, "tap-object ParentalButton"},
        {RateNames::kPanel, nullptr},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.root);
        GameObject* root = Root(p.root);
        ASSERT_NE(root, nullptr);
        int all = 0;
        EXPECT_EQ(Unmade(root, &all), all) << "closed, it holds no raster";
        EXPECT_GT(all, 2);
        if (p.open) Run(p.open);
        else GameObject::FindObjectOfType<RateController>(true)->ShowRate();
        EXPECT_EQ(Unmade(root), 0) << "a deterministic run makes them at once";
        world.Frame();
        EXPECT_TRUE(Shown(root)) << "and shows the panel in the same frames as ever";
        Run("key escape");
        world.Seconds(0.6);
        ASSERT_FALSE(root->activeInHierarchy());
        EXPECT_EQ(Unmade(root), 0) << "made once, the pictures stay for the next opening";
    }
}

TEST_F(ClosedPanelsTest, WhileItsPicturesAreMadeTheGateIsHeldAndATapOnItDoesNothing) {
    SceneManager::SetDeterministicLoads(false);
    // The background rasteriser is kept busy until the taps are done, so the gate's pictures
    // are surely still on their way while the test taps.
    struct Hold {
        std::promise<void> release;
        bool done = false;
        void Release() { if (!done) release.set_value(), done = true; }
        ~Hold() { Release(); }   // a failed assertion must not leave the rasteriser waiting
    } hold;
    Sprite::QueueOnRasteriser([released = hold.release.get_future().share()] { released.wait(); });

    ASSERT_TRUE(ParentalGate::OpenParentsMenu());
    GameObject* gate = Root(ParentalNames::kPanel);
    ParentalController* controller = gate->GetComponent<ParentalController>();
    ASSERT_GT(Unmade(gate), 0);
    EXPECT_FALSE(Shown(gate)) << "nothing of it shows before its pictures";
    Run("tap-object GateDigit1");
    Run("tap-object CloseNumeros");
    const bool stillHeld = Unmade(gate) > 0;
    EXPECT_EQ(controller->solution->text(), "") << "the digit waited for its picture";
    world.Seconds(0.5);
    EXPECT_TRUE(gate->activeSelf()) << "nor did its close button";
    hold.Release();

    bool shownHalfMade = false;
    for (int i = 0; i < 2000 && Unmade(gate) > 0; ++i) {
        shownHalfMade = shownHalfMade || Shown(gate);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.Frame();
    }
    SceneManager::SetDeterministicLoads(true);
    ASSERT_EQ(Unmade(gate), 0);
    EXPECT_TRUE(stillHeld) << "the taps above fell inside the hold";
    EXPECT_FALSE(shownHalfMade);
    world.Frame();
    EXPECT_TRUE(Shown(gate));
    const float popFrom = controller->numeros->transform()->localScale().x;
    EXPECT_LT(popFrom, 1.0f) << "its pop starts now, once the pictures are up";
    Run("tap-object GateDigit1");
    EXPECT_EQ(controller->solution->text(), "1") << "and the pad answers";
}

}  // namespace
