// The sandbox's test ads in the window. They sit in the persistent scene above every canvas and
// say plainly that they are test adverts. A full-screen ad covers the whole game and takes
// every tap (so the game under it gets none); its close button appears after a short delay,
// as on a phone. Nothing on them leaves the game.
#include <memory>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "services/adnetwork/SandboxAdNetwork.h"

namespace services {
namespace {
using namespace engine;

constexpr int kBannerOrder = 31000;      // above the scenes, under the consent form
constexpr int kFullScreenOrder = 32500;  // above everything else

GameObject* Panel(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Color colour) {
    GameObject* g = GameObject::Create(name, parent);
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetSizeDelta({0, 0});
    Image* img = g->AddComponent<Image>();
    img->SetColor(colour);
    img->raycastTarget = true;
    return g;
}

Text* Label(GameObject& parent, const std::string& text, int size, Vector2 anchorMin, Vector2 anchorMax, Color colour) {
    GameObject* g = GameObject::Create("Label", parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetSizeDelta({0, 0});
    Text* t = g->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(colour);
    t->raycastTarget = false;
    return t;
}

GameObject* Root(const char* name, int order) {
    GameObject* root = GameObject::Create(name);
    root->GetOrAddComponent<RectTransform>();
    root->AddComponent<Canvas>()->SetSortingOrder(order);
    root->AddComponent<CanvasScaler>();
    DontDestroyOnLoad(root);
    return root;
}

std::function<void()> Remover(GameObject* root) {
    Ref<GameObject> ref(root);
    return [ref] {
        if (GameObject* g = ref.get()) Destroy(g);
    };
}

// Shows the close button once the delay has passed, in real time (the game may be paused).
class CloseButtonDelay : public Component {
public:
    Ref<GameObject> button;
    float showAt = 0;
    bool WantsUpdate() const override { return true; }
    void Update() override {
        GameObject* b = button.get();
        if (!b || b->activeSelf() || Time::realtimeSinceStartup() < showAt) return;
        b->SetActive(true);
    }
};

const char* Title(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial: return "Interstitial";
        case AdKind::Rewarded: return "Rewarded";
        case AdKind::RewardedInterstitial: return "Rewarded interstitial";
        case AdKind::AppOpen: return "App open";
        default: return "Banner";
    }
}

}  // namespace

SandboxAdNetwork::Presenter SandboxAdViewPresenter(float closeButtonDelaySeconds) {
    SandboxAdNetwork::Presenter p;
    p.banner = [](AdPosition position, AdSize size) -> std::function<void()> {
        GameObject* root = Root("TestBannerAd", kBannerOrder);
        // The strip's height as a phone would draw it: points at 160 dpi, adaptive capped.
        const float points = size.adaptive ? 90.0f : static_cast<float>(size.height);
        float h = Screen::height() > 0 ? points * (Screen::dpi() / 160.0f) / static_cast<float>(Screen::height()) : 0.08f;
        if (size.adaptive && h > 0.15f) h = 0.15f;
        if (h < 0.06f) h = 0.06f;  // readable on a desktop window
        const bool top = position == AdPosition::Top || position == AdPosition::TopLeft || position == AdPosition::TopRight;
        const bool centre = position == AdPosition::Center;
        const float y0 = centre ? 0.5f - h / 2 : top ? 1.0f - h : 0.0f;
        float x0 = 0, x1 = 1;
        if (!size.adaptive) {
            const bool left = position == AdPosition::TopLeft || position == AdPosition::BottomLeft;
            const bool right = position == AdPosition::TopRight || position == AdPosition::BottomRight;
            x0 = right ? 0.5f : left ? 0.0f : 0.25f;
            x1 = x0 + 0.5f;
        }
        GameObject* strip = Panel("Strip", root->transform(), {x0, y0}, {x1, y0 + h}, {0.98f, 0.86f, 0.3f, 1});
        Panel("Edge", strip->transform(), {0, 0.92f}, {1, 1}, {0.55f, 0.4f, 0.1f, 1})->GetComponent<Image>()->raycastTarget = false;
        const std::string what = size.adaptive ? "adaptive banner" : "banner " + std::to_string(size.width) + "x" + std::to_string(size.height);
        Label(*strip, "TEST AD  -  " + what, 30, {0, 0}, {1, 1}, {0.25f, 0.16f, 0.05f, 1});
        return Remover(root);
    };
    p.fullScreen = [closeButtonDelaySeconds](AdKind kind, std::function<void()> close) -> std::function<void()> {
        GameObject* root = Root("TestFullScreenAd", kFullScreenOrder);
        // The backdrop is a control of its own: a tap on it reaches neither the game's buttons
        // nor its scratch and drag surfaces.
        GameObject* back = Panel("AdBackdrop", root->transform(), {0, 0}, {1, 1}, {0.12f, 0.2f, 0.32f, 1});
        back->AddComponent<Button>();
        GameObject* card = Panel("AdCard", back->transform(), {0.15f, 0.18f}, {0.85f, 0.82f}, {0.96f, 0.96f, 0.92f, 1});
        Label(*card, "TEST AD", 96, {0, 0.62f}, {1, 0.95f}, {0.8f, 0.2f, 0.15f, 1});
        Label(*card, Title(kind), 56, {0, 0.42f}, {1, 0.62f}, {0.15f, 0.15f, 0.2f, 1});
        Label(*card, "A sandbox advert for testing. Nothing here opens a link.", 32, {0, 0.1f}, {1, 0.4f}, {0.3f, 0.3f, 0.35f, 1});

        GameObject* button = Panel("AdCloseButton", back->transform(), {0.88f, 0.84f}, {0.97f, 0.97f}, {0.95f, 0.95f, 0.95f, 1});
        Label(*button, "X", 64, {0, 0}, {1, 1}, {0.1f, 0.1f, 0.1f, 1});
        auto once = std::make_shared<std::function<void()>>(std::move(close));
        button->AddComponent<Button>()->onClick.Add([once] {
            if (!*once) return;
            auto c = std::move(*once);
            *once = nullptr;
            c();
        });
        button->SetActive(false);
        auto* delay = root->AddComponent<CloseButtonDelay>();
        delay->button = Ref<GameObject>(button);
        delay->showAt = Time::realtimeSinceStartup() + closeButtonDelaySeconds;
        return Remover(root);
    };
    return p;
}

}  // namespace services
