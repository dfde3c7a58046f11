// The mediation sandbox's test ads in the window. The banner is a strip at the top or bottom
// edge that says what it is; a full-screen ad is a card over a dim screen with a close button,
// and the dim takes every touch so the game behind it cannot be played. Nothing here opens a
// link: a tap on an ad only counts as a click.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "services/mediation/SandboxMediationSdk.h"

namespace services {
namespace {
using namespace engine;

constexpr int kBannerOrder = 31000;      // above the scenes, below the consent form
constexpr int kFullScreenOrder = 31500;  // above the banner
constexpr const char* kNetworkLabel = "LevelPlay";
constexpr double kRewardedWatchSeconds = 3;

GameObject* OverlayCanvas(const char* name, int order, bool screenPixels = false) {
    GameObject* root = GameObject::Create(name);
    root->GetOrAddComponent<RectTransform>();
    root->AddComponent<Canvas>()->SetSortingOrder(order);
    CanvasScaler* scaler = root->AddComponent<CanvasScaler>();
    if (screenPixels) scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
    DontDestroyOnLoad(root);
    return root;
}

GameObject* Panel(const char* name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 at,
                  Vector2 size, Color colour) {
    GameObject* g = GameObject::Create(name, parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetPivot(pivot);
    r->SetAnchoredPosition(at);
    r->SetSizeDelta(size);
    Image* img = g->AddComponent<Image>();
    img->SetColor(colour);
    img->raycastTarget = true;
    return g;
}

void Label(GameObject& parent, const std::string& text, int fontSize, Color colour) {
    GameObject* g = GameObject::Create("Label", parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors({0, 0}, {1, 1});
    r->SetSizeDelta({0, 0});
    Text* t = g->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(colour);
    t->raycastTarget = false;
}

// The strip is as tall as a phone would make it, so it covers exactly what a real one covers.
float BannerPixels(MediationBannerSize size) {
    const float dpi = engine::Screen::dpi();
    float points = 50;
    switch (size) {
        case MediationBannerSize::LARGE: points = 90; break;
        case MediationBannerSize::RECTANGLE: points = 250; break;
        case MediationBannerSize::SMART:
            points = std::nearbyint(dpi / 160.0f) * 720 < static_cast<float>(engine::Screen::height()) ? 90 : 50;
            break;
        default: break;
    }
    return dpi / 160.0f * points;
}

struct Views {
    Ref<GameObject> banner;
    Ref<GameObject> strip;
    MediationBannerPosition position = MediationBannerPosition::BOTTOM;
};

}  // namespace

MediationPresenter MediationTestAdViews() {
    auto views = std::make_shared<Views>();
    MediationPresenter p;
    p.banner = [views](bool visible, MediationBannerPosition position, MediationBannerSize size, std::function<void()> clicked) {
        if (!views->banner.get() || views->position != position) {
            if (GameObject* old = views->banner.get()) Destroy(old);
            GameObject* root = OverlayCanvas("LevelPlayTestBanner", kBannerOrder, true);
            const float height = BannerPixels(size);
            const bool top = position == MediationBannerPosition::TOP;
            const float edge = top ? 1.0f : 0.0f;
            GameObject* strip = Panel("TestBannerStrip", *root, {0, edge}, {1, edge}, {0.5f, edge}, {0, 0}, {0, height},
                                      {0.16f, 0.36f, 0.62f, 1});
            Label(*strip, std::string(kNetworkLabel) + " test banner", std::max(10, static_cast<int>(height * 0.6f)), {1, 1, 1, 1});
            Button* b = strip->AddComponent<Button>();
            b->wobble = false;
            if (clicked) b->onClick.Add([clicked] { clicked(); });
            views->banner = Ref<GameObject>(root);
            views->strip = Ref<GameObject>(strip);
            views->position = position;
        }
        if (GameObject* root = views->banner.get()) root->SetActive(visible);
    };
    p.destroyBanner = [views] {
        if (GameObject* root = views->banner.get()) Destroy(root);
        views->banner = {};
        views->strip = {};
    };
    p.fullScreen = [](const std::string& format, std::function<void(bool)> closed, std::function<void()> clicked) {
        GameObject* root = OverlayCanvas("LevelPlayTestAd", kFullScreenOrder);
        GameObject* dim = Panel("Dim", *root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.05f, 0.08f, 0.16f, 0.92f});
        (void)dim;  // takes every touch meant for the game
        GameObject* card = Panel("TestAdCard", *root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1200, 640},
                                 {0.93f, 0.95f, 1.0f, 1});
        const std::string kind = format == "rewarded" ? "rewarded" : "interstitial";
        Label(*card, std::string(kNetworkLabel) + " test ad\n(" + kind + ")", 64, {0.12f, 0.2f, 0.4f, 1});
        Button* cardButton = card->AddComponent<Button>();
        cardButton->wobble = false;
        if (clicked) cardButton->onClick.Add([clicked] { clicked(); });

        auto shared = std::make_shared<std::function<void(bool)>>(std::move(closed));
        Ref<GameObject> rootRef(root);
        GameObject* close = Panel("CloseAdButton", *root, {1, 1}, {1, 1}, {1, 1}, {-40, -40}, {140, 140}, {0.85f, 0.3f, 0.25f, 1});
        Label(*close, "X", 72, {1, 1, 1, 1});
        // A rewarded ad pays only when it stayed up long enough to be watched.
        const double opened = Time::timeAsDouble();
        const bool rewarded = format == "rewarded";
        close->AddComponent<Button>()->onClick.Add([shared, rootRef, opened, rewarded] {
            if (!*shared) return;  // one close only
            auto done = std::move(*shared);
            *shared = nullptr;
            if (GameObject* r = rootRef.get()) Destroy(r);
            done(!rewarded || Time::timeAsDouble() - opened >= kRewardedWatchSeconds);
        });
    };
    return p;
}

}  // namespace services
