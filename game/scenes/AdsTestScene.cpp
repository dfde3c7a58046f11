/*
 * Builds the ads test scene in code: a column of banner buttons, a way back to the menu, and a
 * small list with a native-ad row. Click handlers reach their components through Ref handles and
 * do nothing once the target has gone. Registration hands the builder to the build settings under
 * the scene's name and index.
 */
#include "game/scenes/AdsTestScene.h"

#include "ads/native/NativeAdRemoteMenuOrder.h"
#include "ads/test/BannerTests.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/scenes/Palette.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"

using namespace engine;
using namespace SceneKit;

namespace {

Text* Caption(GameObject& g, const std::string& text, int size) {
    GameObject* t = GameObject::Create("Text", g.transform());
    Stretch(t);
    auto* label = t->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->alignment = TextAnchor::MiddleCenter;
    label->SetColor(Palette::Outline);
    // The caption is stretched over its whole parent, so it must not catch the taps meant for the
    // button beneath it.
    label->raycastTarget = false;
    return label;
}

// The caption goes on a child object, leaving the button's own object to hold the coloured Image
// and the Button. The caller gets the Button back to attach its click handler.
Button* PlainButton(const char* name, GameObject& parent, const std::string& caption, Vector2 at, Color color) {
    GameObject* g = Element(name, parent, at, {420, 110});
    g->AddComponent<Image>()->SetColor(color);
    Caption(*g, caption, 40);
    return g->AddComponent<Button>();
}

void BuildAdsTest(Scene) {
    MainCamera();
    StandAloneServices();
    GameObject* canvas = MakeCanvas("AdsTestCanvas", nullptr, 10);
    FullScreenColor("Background", *canvas, Palette::SkyLow)->raycastTarget = false;

    // Banner buttons down the right-hand side (the overlay's log takes the left).
    auto* banner = canvas->AddComponent<Quorvel::Test::BannerTests>();
    Ref<Quorvel::Test::BannerTests> b(banner);
    // The buttons in this column sit 140 units apart (300, 160, 20, -120) and are 110 tall, which
    // leaves a gap of 30 between neighbours.
    PlainButton("ShowBanner", *canvas, "Show banner", {640, 300}, Palette::UiGreen)->onClick.Add([b] {
        if (auto* t = b.get()) t->ShowBanner();
    });
    PlainButton("HideBanner", *canvas, "Hide banner", {640, 160}, Palette::UiYellow)->onClick.Add([b] {
        if (auto* t = b.get()) t->HideBanner();
    });
    PlainButton("DestroyBanner", *canvas, "Destroy banner", {640, 20}, Palette::UiRed)->onClick.Add([b] {
        if (auto* t = b.get()) t->DestroyBanner();
    });
    Button* back = PlainButton("GoToMenu", *canvas, "Main menu", {640, -120}, Palette::UiBlue);
    // The component goes on the button's own object, and its target scene is set before the
    // handler that uses it is attached.
    auto* go = back->gameObject()->AddComponent<Quorvel::TestButtonGoToScene>();
    go->m_sceneToGo = ShellNames::kMenuScene;
    Ref<Quorvel::TestButtonGoToScene> g(go);
    back->onClick.Add([g] {
        if (auto* t = g.get()) t->GoToScene();
    });

    // A menu of four items with a native-ad element; no adapter fills native ads, so a button
    // stands in for the filled ad and the element moves to the remote (or this scene's) place.
    GameObject* menu = Element("NativeMenu", *canvas, {200, 40}, {360, 560});
    // The rows are all created at {0, 0} because the layout group places them. Four rows of 120
    // with three gaps of 16 come to 528, which fits the menu's height of 560.
    auto* list = menu->AddComponent<VerticalLayoutGroup>();
    list->spacing = 16;
    GameObject* adElement = nullptr;
    for (const char* item : {"NativeAd", "Item A", "Item B", "Item C"}) {
        GameObject* row = Element(item, *menu, {0, 0}, {360, 120});
        // Both names are C strings, so one is turned into a std::string to compare the text and
        // not the pointers.
        row->AddComponent<Image>()->SetColor(item == std::string("NativeAd") ? Palette::Sand : Palette::Bone);
        Caption(*row, item == std::string("NativeAd") ? "Native ad" : item, 34);
        // Only the first pass finds adElement null, so "NativeAd" has to stay first in the list
        // for the display and the order component to get the right row.
        if (!adElement) adElement = row;
    }
    auto* display = GameObject::Create("NativeAdDisplay", canvas->transform())->AddComponent<Quorvel::NativeAdDisplay>();
    display->m_nativeAdGO = adElement;
    // The order component gets both the display and the same row the display controls, so the two
    // act on one element.
    auto* order = GameObject::Create("NativeAdRemoteMenuOrder", canvas->transform())->AddComponent<Quorvel::NativeAdRemoteMenuOrder>();
    order->m_nativeAdDisplay = display;
    order->m_nativeAdMenuElementGO = adElement;
    order->m_menuOrder = 2;
    Ref<Quorvel::NativeAdDisplay> d(display);
    PlainButton("FillNativeAd", *canvas, "Fill native ad", {230, -330}, Palette::Bone)->onClick.Add([d] {
        if (auto* n = d.get()) n->OnNativeAdInitialized.Raise();
    });
}

}  // namespace

void RegisterAdsTestScene() { BuildSettings::Register({AdsTestNames::kBuildIndex, AdsTestNames::kScene, nullptr, BuildAdsTest}); }
