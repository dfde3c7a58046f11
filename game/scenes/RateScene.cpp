// What the rating pieces hold. Everything reads without words: the stars ask for a rating, the
// green star button gives one, the cross closes for now, the crossed-out bell means "stop asking".
#include "game/scenes/RateScene.h"

#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/rate/RateController.h"
#include "game/rate/RateNativo.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/PanelPictures.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kCanvasOrder = 30;  // over the menu, under the parental gate the store page waits behind

// Every tap answers with the menu's click.
std::function<void()> Clicker(Transform* parent) {
    Ref<AudioSource> click(Sound("RateClicks", parent, "click"));
    return [click] {
        if (click) click->Play();
    };
}

void BuildRateParts(GameObject& menuCanvas) {
    // Beside the parents' door, small and grey in the top corner: a grown-up's button that a
    // small child reaching for the play button will not hit.
    Button* menuButton = MakeButton(RateNames::kMenuButton, menuCanvas, "art/rate/btn_menu_rate.svg", {-470, -105}, {120, 120}, {1, 1});
    Ref<MainMenuRateButton> menuRate(menuButton->gameObject()->AddComponent<MainMenuRateButton>());
    menuButton->onClick.Add([menuRate, click = Clicker(menuButton->transform())] {
        click();
        if (menuRate) menuRate->Rate();
    });
    AnswerTaps(*menuButton, false);

    // The runner outlives the menu once registered; the copy each later menu brings removes itself.
    GameObject* runner = GameObject::Create(RateNames::kRunner);
    runner->AddComponent<RateNativo>()->androidRateUrl = RateNativo::LoadRateUrl();

    GameObject* canvas = MakeCanvas(RateNames::kCanvas, nullptr, kCanvasOrder);
    auto* controller = canvas->AddComponent<RateController>();

    GameObject* panel = GameObject::Create(RateNames::kPanel, canvas->transform());
    Stretch(panel);
    auto* functions = panel->AddComponent<RateFunctions>();
    Ref<RateFunctions> f(functions);
    controller->rateFunctions = f;
    const std::function<void()> click = Clicker(canvas->transform());

    // The veil keeps touches off the menu below; a tap on it closes the prompt for now.
    Image* veil = FullScreenColor("Veil", *panel, Palette::WithAlpha(Palette::Outline, 0.6f));
    veil->raycastTarget = true;
    veil->gameObject()->AddComponent<Button>()->onClick.Add([f, click] {
        click();
        if (f) f->CloseRate();
    });

    ArtOnDemand later;   // the prompt's pictures are made when it opens; it shows once they are up
    GameObject* card = PanelPicture("Card", *panel, "art/rate/panel.svg", {0, 0}, {1100, 720})->gameObject();
    card->GetComponent<Image>()->raycastTarget = true;  // a miss beside the buttons is not a tap on the veil
    GameObject* stars = Picture("Stars", *card, "art/rate/stars.svg", {0, 150}, {820, 219})->gameObject();
    Breathe(stars->transform(), 1.05f, 0.9f);

    Button* rate = MakeButton(RateNames::kRate, *card, "art/rate/btn_rate.svg", {110, -140}, {280, 280});
    rate->onClick.Add([f, click] {
        click();
        if (f) f->OpenRate();
    });
    Breathe(rate->transform(), 1.08f, 0.7f);
    Button* never = MakeButton(RateNames::kNever, *card, "art/rate/btn_never.svg", {-250, -160}, {170, 170});
    never->onClick.Add([f, click] {
        click();
        if (f) f->DontShowAgainRate();
    });
    Button* close = MakeButton(RateNames::kClose, *card, "art/shell/btn_close.svg", {-40, -40}, {140, 140}, {1, 1});
    close->onClick.Add([f, click] {
        click();
        if (f) f->CloseRate();
    });
    panel->SetActive(false);
    panel->AddComponent<PanelPictures>();   // added closed, so it first asks when the prompt opens
}

}  // namespace

void RegisterRateParts() {
    AddMainMenuPart(BuildRateParts);
    AddMainMenuArt({"art/rate/btn_menu_rate.svg"});
    AddMainMenuPanelArt({"art/rate/panel.svg", "art/rate/stars.svg", "art/rate/btn_rate.svg", "art/rate/btn_never.svg"});
}
