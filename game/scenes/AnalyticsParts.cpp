/*
 * Adds the analytics-related pieces to scenes built elsewhere. Registration connects analytics to
 * the engine, then queues one function for the services object and another for the main menu
 * canvas. The cross-promotion button starts with a bundled picture, and the same picture serves as
 * the default in the remote configuration, so both share one art path.
 */
#include "game/scenes/AnalyticsParts.h"

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/analytics/FirebaseButtonTap.h"
#include "game/analytics/PromoImage.h"
#include "game/analytics/RemoteButton.h"
#include "game/analytics/RemoteConfigManager.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"

using namespace engine;

namespace {

constexpr const char* kDefaultPromoArt = "art/shell/cross_promo_default.svg";
constexpr const char* kPublisherStoreSearch = "market://search?q=pub:Plinket";

// Makes a new object at each call, so the Android and iOS defaults do not share one sprite record.
PromoSpriteRef DefaultPromoPicture() {
    auto s = std::make_shared<PromoSprite>();
    s->art = kDefaultPromoArt;
    return s;
}

void AddTapEvent(GameObject& button, const char* name) {
    auto* tap = button.AddComponent<FirebaseButtonTap>();
    // Every button tagged here sends the same event name; the button_name parameter tells them
    // apart, for example cross_promo_btn from settings_btn.
    tap->eventName = "button_tap";
    tap->parameters = {{"button_name", name}, {"button_screen_name", "home_screen"}};
}

void AddRemoteConfig(GameObject& services) {
    auto* rc = services.AddComponent<RemoteConfigManager>();
    // These are the names of remote configuration keys, not the link and picture themselves; the
    // defaults below hold the actual values.
    rc->m_crossPromo_Android = {.m_link = "cross_promo_link_android", .m_image = "cross_promo_image_android"};
    rc->m_crossPromo_iOS = {.m_link = "cross_promo_link_ios", .m_image = "cross_promo_image_ios"};
    rc->m_defaultCrossPromoImage_Android = DefaultPromoPicture();
    rc->m_defaultCrossPromoImage_iOS = DefaultPromoPicture();
    rc->m_defaultCrossPromoLink_Android = kPublisherStoreSearch;
    rc->m_defaultCrossPromoLink_iOS = kPublisherStoreSearch;
}

// Top left, away from the bottom corners where small hands rest; a picture, no words.
void AddCrossPromoButton(GameObject& canvas) {
    Button* button = SceneKit::MakeButton("CrossPromoButton", canvas, kDefaultPromoArt, {150, -150}, {200, 200}, {0, 1});
    GameObject* g = button->gameObject();
    auto* image = g->GetComponent<Image>();
    // PromoImage is given the button's own Image, which already shows the default art, so the
    // button has a picture from the start.
    auto* target = g->AddComponent<PromoImage>();
    target->image = image;
    auto* remote = g->AddComponent<RemoteButton>();
    remote->img = target;
    Ref<RemoteButton> remoteRef(remote);
    button->onClick.Add([remoteRef] {
        if (RemoteButton* r = remoteRef.get()) r->OpenThroughGate();
    });
    AddTapEvent(*g, "cross_promo_btn");
    SceneKit::AnswerTaps(*button, true);
}

}  // namespace

void RegisterAnalyticsParts() {
    WireAnalyticsToEngine();
    AddServicesPart(AddRemoteConfig);
    AddMainMenuArt({kDefaultPromoArt});
    AddMainMenuPart([](GameObject& canvas) {
        AddCrossPromoButton(canvas);
        // The settings button is found by its object name; if the canvas has no child of that
        // name, its tap event is left out and the rest still works.
        if (Transform* settings = canvas.transform()->Find("SettingsButton")) AddTapEvent(*settings->gameObject(), "settings_btn");
    });
}
