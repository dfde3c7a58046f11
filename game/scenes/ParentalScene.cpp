// What the parental area holds: a veil, the number pad (title, instruction, the typed digits,
// ten digit buttons, a close button) and the parents' menu (store and web links in one list,
// the social pages in another, a close button). Every label reads its text from the table.
#include "game/scenes/ParentalScene.h"

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Core.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/parental/ParentalController.h"
#include "game/parental/ParentalGate.h"
#include "game/parental/SafeAreaParental.h"
#include "game/parental/TextsParental.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/ShellScenes.h"
#include "game/shell/PanelPictures.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr int kCanvasOrder = 40;  // over the menu and its settings, under the curtains

// "open" shows a part (a small pop); "CloseTrigger" shrinks it away within the close time.
std::shared_ptr<const AnimatorController> PartController(Ref<GameObject> part) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "parental";
    c->defaultState = "open";
    c->triggers = {"CloseTrigger"};
    AnimatorState open;
    open.name = "open";
    open.onEnter = [part](Animator& animator) {
        if (!part) return;
        Tweens::KillTweensOf(part->transform());
        part->transform()->SetLocalScale({0.85f, 0.85f, 0.85f});
        // The pop waits for the pictures (the area is held back until they are up), and is
        // dropped if the part closed meanwhile.
        Ref<Animator> a(&animator);
        PanelPictures::WhenReadyFor(part.get(), [part, a] {
            if (!part || !a || a->currentState() != "open") return;
            Tweens::KillTweensOf(part->transform());
            part->transform()->SetLocalScale({0.85f, 0.85f, 0.85f});
            Tweens::Scale(part->transform(), 1.0f, 0.25f, {.ease = Ease::OutBack});
        });
    };
    AnimatorState closed;
    closed.name = "closed";
    closed.onEnter = [part](Animator&) {
        if (!part) return;
        Tweens::KillTweensOf(part->transform());
        Tweens::Scale(part->transform(), 0.0f, ParentalController::kCloseSeconds * 0.9f, {.ease = Ease::InBack});
    };
    c->states = {open, closed};
    c->transitions = {{"CloseTrigger", "", "closed", 0}};
    return c;
}

Text* Label(const char* name, GameObject& parent, Vector2 at, Vector2 size, int fontSize, Color color) {
    GameObject* g = Element(name, parent, at, size);
    Text* t = g->AddComponent<Text>();
    t->SetFontSize(fontSize);
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    t->raycastTarget = false;
    return t;
}

// A label whose text comes from the table under `code`.
void TableLabel(const char* name, GameObject& parent, const char* code, Vector2 at, Vector2 size, int fontSize,
                Color color = Palette::Outline) {
    Label(name, parent, at, size, fontSize, color);
    auto* set = parent.transform()->Find(name)->gameObject()->AddComponent<TextsParental::SetTextParental>();
    set->textCode = code;
}

// A wide button with a table label, laid out by its list.
Button* LinkButton(const char* name, GameObject& list, const char* art, const char* code) {
    Button* b = MakeButton(name, list, art, {0, 0}, {620, 110});
    TableLabel("Label", *b->gameObject(), code, {0, 4}, {590, 100}, 40, Color::white());
    return b;
}

// The list sits at the centre of a column placed `at`: the controller puts the list back at
// (0, 0) each time the panel opens.
GameObject* List(const char* name, GameObject& parent, Vector2 at, Vector2 size) {
    GameObject* column = Element((std::string(name) + "Column").c_str(), parent, at, size);
    GameObject* g = Element(name, *column, {0, 0}, size);
    auto* group = g->AddComponent<VerticalLayoutGroup>();
    group->spacing = 16;
    group->childAlignment = TextAnchor::UpperCenter;
    return g;
}

void BuildNumberPad(GameObject& panel, ParentalController& c, Ref<ParentalController> ref) {
    GameObject* pad = PanelPicture(ParentalNames::kNumeros, panel, "art/parental/panel.svg", {0, 0}, {720, 860})->gameObject();
    pad->GetComponent<Image>()->raycastTarget = true;  // a miss between the digits is not a tap on the veil
    TableLabel("Title", *pad, "gate_title", {0, 322}, {540, 80}, 46);
    TableLabel("Instruction", *pad, "gate_instruction", {0, 266}, {640, 56}, 30, Palette::WithAlpha(Palette::Outline, 0.8f));
    Picture("SolutionBox", *pad, "art/parental/solution_box.svg", {0, 172}, {400, 114});
    c.solution = Label("Solution", *pad, {0, 175}, {380, 104}, 68, Palette::Outline);

    // 1 2 3 / 4 5 6 / 7 8 9 / 0, as on a phone's keypad.
    for (int d = 0; d <= 9; ++d) {
        const int row = d == 0 ? 3 : (d - 1) / 3;
        const int col = d == 0 ? 1 : (d - 1) % 3;
        const std::string name = "GateDigit" + std::to_string(d);
        Button* b = MakeButton(name.c_str(), *pad, "art/parental/btn_digit.svg",
                               {static_cast<float>(col - 1) * 205.0f, 45.0f - static_cast<float>(row) * 115.0f}, {186, 104});
        Label("Digit", *b->gameObject(), {0, 4}, {170, 96}, 60, Palette::Outline)->SetText(std::to_string(d));
        b->onClick.Add([ref, d] {
            if (ref) ref->PutChar(d);
        });
    }
    Button* close = MakeButton("CloseNumeros", *pad, "art/shell/btn_close.svg", {-36, -36}, {116, 116}, {1, 1});
    close->onClick.Add([ref] {
        if (ref) ref->CloseNumeros();
    });
    c.numeros = pad;
    auto* animator = pad->AddComponent<Animator>();
    animator->SetController(PartController(Ref<GameObject>(pad)));
    c._animNumeros = animator;
}

void BuildParentsMenu(GameObject& panel, ParentalController& c, Ref<ParentalController> ref) {
    GameObject* menu = PanelPicture(ParentalNames::kInfo, panel, "art/parental/panel_wide.svg", {0, 0}, {1500, 820})->gameObject();
    menu->GetComponent<Image>()->raycastTarget = true;
    TableLabel("Title", *menu, "parents_title", {0, 305}, {1100, 90}, 60);

    using Op = void (ParentalController::*)();
    struct Link {
        const char* name;
        const char* code;
        Op op;
    };
    auto add = [ref](GameObject& list, const char* art, const Link& l) {
        Button* b = LinkButton(l.name, list, art, l.code);
        b->onClick.Add([ref, op = l.op] {
            if (ParentalController* p = ref.get()) (p->*op)();
        });
    };

    GameObject* links = List("Links", *menu, {-360, -100}, {640, 560});
    for (const Link& l : {Link{"RateApp", "rate_app", &ParentalController::RateApp},
                          Link{"MoreGames", "more_games", &ParentalController::MoreGames},
                          Link{"OpenLumidore", "website", &ParentalController::OpenLumidore},
                          Link{"OpenPrivacy", "privacy", &ParentalController::OpenPrivacy}})
        add(*links, "art/parental/btn_link.svg", l);
    c.hlg = links->GetComponent<VerticalLayoutGroup>();

    TableLabel("FollowUs", *menu, "follow_us", {360, 192}, {620, 64}, 42, Palette::WithAlpha(Palette::Outline, 0.8f));
    GameObject* social = List("Social", *menu, {360, -130}, {640, 560});
    for (const Link& l : {Link{"OpenTwitter", "social_twitter", &ParentalController::OpenTwitter},
                          Link{"OpenFacebook", "social_facebook", &ParentalController::OpenFacebook},
                          Link{"OpenInstagram", "social_instagram", &ParentalController::OpenInstagram},
                          Link{"OpenTiktok", "social_tiktok", &ParentalController::OpenTiktok}})
        add(*social, "art/parental/btn_social.svg", l);

    Button* close = MakeButton("CloseInfo", *menu, "art/shell/btn_close.svg", {-36, -36}, {116, 116}, {1, 1});
    close->onClick.Add([ref] {
        if (ref) ref->CloseInfo();
    });
    c.info = menu;
    auto* animator = menu->AddComponent<Animator>();
    animator->SetController(PartController(Ref<GameObject>(menu)));
    c._animInfo = animator;
}

void BuildParentalArea(GameObject& menuCanvas) {
    // The door: small, in the top corner beside the settings, far from the play button.
    Button* door = MakeButton(ParentalNames::kDoor, menuCanvas, "art/parental/btn_parental.svg", {-330, -105}, {120, 120}, {1, 1});
    door->onClick.Add([] { ParentalGate::OpenParentsMenu(); });
    AnswerTaps(*door, true);

    GameObject* canvas = MakeCanvas(ParentalNames::kCanvas, nullptr, kCanvasOrder);
    canvas->AddComponent<TextsParental::GameTextsContainerParental>();
    auto* gate = canvas->AddComponent<ParentalGate>();

    GameObject* panel = GameObject::Create(ParentalNames::kPanel, canvas->transform());
    Stretch(panel);
    panel->AddComponent<SafeAreaParental>();
    auto* controller = panel->AddComponent<ParentalController>();
    controller->UseLinks(PublisherLinks::Load());
    Ref<ParentalController> ref(controller);
    gate->panel = ref;

    // The veil takes every touch meant for the menu below; a tap on it closes the open part.
    Image* veil = FullScreenColor("Veil", *panel, Palette::WithAlpha(Palette::Outline, 0.6f));
    veil->raycastTarget = true;
    veil->gameObject()->AddComponent<Button>()->onClick.Add([ref] {
        if (ref) ref->CloseFromBackground();
    });

    {
        ArtOnDemand later;   // the pad's and the parents' menu's pictures are made when the gate opens
        BuildNumberPad(*panel, *controller, ref);
        BuildParentsMenu(*panel, *controller, ref);
    }
    panel->SetActive(false);
    panel->AddComponent<PanelPictures>();   // added closed, so it first asks when the gate opens
}

}  // namespace

void RegisterParentalParts() {
    AddMainMenuPart(BuildParentalArea);
    AddMainMenuArt({"art/parental/btn_parental.svg"});
    AddMainMenuPanelArt({"art/parental/panel.svg", "art/parental/solution_box.svg", "art/parental/btn_digit.svg",
                         "art/parental/panel_wide.svg", "art/parental/btn_link.svg", "art/parental/btn_social.svg",
                         "art/shell/btn_close.svg"});
}
