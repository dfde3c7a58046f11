/*
 * Builds two developer aids in code: a simple scene with a camera and a strip of ground, and a
 * frame-rate label. Registering the scene hands over a builder for its index, and the objects are
 * made when that builder runs. The label's object outlives scene loads, and its readout component
 * counts frames and rewrites the text.
 */
#include "app/DebugScene.h"

#include <cstdio>

#include "engine/core/Core.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"

namespace app {
namespace {

class FpsReadout : public engine::Component {
public:
    engine::Ref<engine::Text> label;
protected:
    bool WantsUpdate() const override { return true; }
    void Update() override {
        ++frames_;
        const double now = engine::Time::realtimeSinceStartupAsDouble();
        // Frames are gathered over at least half a second of real time: 30 frames in 0.5 s show as
        // 60 fps. Dividing by the measured span, not by 0.5, keeps the figure right when a slow
        // frame overshoots.
        if (now - since_ < 0.5) return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f fps", frames_ / (now - since_));
        if (auto* t = label.get()) t->SetText(buf);
        frames_ = 0;
        since_ = now;
    }
private:
    int frames_ = 0;
    double since_ = 0;
public:
};

}  // namespace

void RegisterDebugScene(int buildIndex) {
    engine::BuildSettings::Register({buildIndex, "Debug", nullptr, [](engine::Scene) {
        auto* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<engine::Camera>();
        c->SetBackgroundColor(engine::Color::FromHex(0x8FD3FF));
        cam->AddComponent<engine::Physics2DRaycaster>();
        // Grass along the bottom, so the window is plainly ours.
        auto* ground = engine::GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -4, 0});
        ground->transform()->SetLocalScale({40, 2, 1});
        auto* sr = ground->AddComponent<engine::SpriteRenderer>();
        // Plain white, so the renderer's colour set below gives the ground its green.
        auto white = engine::Texture::Create(4, 4, "white", false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) white->SetPixel(x, y, 0xFFFFFFFFu);
        sr->SetSprite(engine::Sprite::Create(white, 4));
        sr->SetColor(engine::Color::FromHex(0x7BC96F));
    }});
}

void AddFpsReadout() {
    auto* root = engine::GameObject::Create("DebugOverlay");
    engine::DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(30000);
    root->AddComponent<engine::CanvasScaler>();
    auto* labelObj = engine::GameObject::Create("Fps", root->transform());
    auto* rt = labelObj->AddComponent<engine::RectTransform>();
    // Anchors and pivot share the top-left corner, so the position below means 24 in from the left
    // and 16 down.
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({400, 60});
    rt->SetAnchoredPosition({24, -16});
    auto* text = labelObj->AddComponent<engine::Text>();
    text->SetFontSize(36);
    text->SetColor(engine::Color::FromHex(0x2B2340));
    // Keeps the overlay from catching clicks meant for the UI beneath it.
    text->raycastTarget = false;
    text->SetText("... fps");
    auto* readout = root->AddComponent<FpsReadout>();
    readout->label = text;
}

}  // namespace app
