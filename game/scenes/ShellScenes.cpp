#include "game/scenes/ShellScenes.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Context.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/analytics/FirebaseManager.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/shell/AppVersion.h"
#include "game/shell/CurtainFade.h"
#include "game/shell/DDOL.h"
#include "game/shell/DoTweenInit.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MainGame.h"
#include "game/shell/MainMenu.h"
#include "game/shell/Settings.h"
#include "game/shell/Splash_Lumidore.h"

using namespace engine;

namespace {

// --- Art and sound of these scenes -------------------------------------------------------------

constexpr const char* kArt[] = {
    "art/shell/splash_bg.svg",      "art/shell/splash_logo.svg",     "art/shell/menu_bg.svg",
    "art/shell/btn_play.svg",       "art/shell/btn_settings.svg",    "art/shell/btn_close.svg",
    "art/shell/btn_home.svg",       "art/shell/btn_back.svg",        "art/shell/btn_dig.svg",
    "art/shell/settings_panel.svg", "art/shell/switch_music_on.svg", "art/shell/switch_music_off.svg",
    "art/shell/switch_sound_on.svg", "art/shell/switch_sound_off.svg", "art/shell/curtain_dig.svg",
    "art/shell/curtain_museum.svg", "art/shell/menu_dino.svg",
};
constexpr const char* kJingle = "splash_jingle";
constexpr const char* kMusic = "music_theme";
constexpr const char* kClick = "click";
constexpr const char* kMenuRoar = "roar_small";

const Color kSky = Color::FromHex(0x8FD3FF);
const Color kInk = Color::FromHex(0x2B2340);

// Pieces other areas add to the persistent objects (see the header). They belong to the engine
// context the scenes were registered in, so registering again in a fresh one adds each once.
struct ShellParts {
    std::vector<std::function<void(GameObject&)>> services, menu;
    std::vector<std::function<void(GameObject&, MainGame&)>> root;
};
ShellParts& Parts() { return engine::Context::Current().Get<ShellParts>(); }
std::vector<std::function<void(GameObject&)>>& ServicesParts() { return Parts().services; }
std::vector<std::function<void(GameObject&)>>& MenuParts() { return Parts().menu; }
std::vector<std::function<void(GameObject&, MainGame&)>>& RootParts() { return Parts().root; }

// --- Small UI builders (canvas units: the 1920x1080 reference screen) ---------------------------

RectTransform* RectOf(GameObject* g) { return g->GetOrAddComponent<RectTransform>(); }

GameObject* MakeCanvas(const char* name, Transform* parent, int order) {
    GameObject* g = GameObject::Create(name, parent);
    RectOf(g);
    g->AddComponent<Canvas>()->SetSortingOrder(order);
    g->AddComponent<CanvasScaler>();
    return g;
}

void Stretch(GameObject* g) {
    RectTransform* r = RectOf(g);
    r->SetAnchors({0, 0}, {1, 1});
    r->SetSizeDelta({0, 0});
    r->SetAnchoredPosition({0, 0});
}

// anchor: where in the parent the element hangs (0..1); pos: offset of its centre from there.
GameObject* MakeElement(const char* name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* g = GameObject::Create(name, parent->transform());
    RectTransform* r = RectOf(g);
    r->SetAnchors(anchor, anchor);
    r->SetPivot({0.5f, 0.5f});
    r->SetAnchoredPosition(pos);
    r->SetSizeDelta(size);
    return g;
}

Image* AddPicture(GameObject* g, const char* art, bool hits = true) {
    Image* img = g->AddComponent<Image>();
    img->SetSprite(Sprite::FromSvgFile(art));
    img->preserveAspect = true;
    img->raycastTarget = hits;
    return img;
}

GameObject* MakePicture(const char* name, GameObject* parent, const char* art, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* g = MakeElement(name, parent, anchor, pos, size);
    AddPicture(g, art, false);
    return g;
}

GameObject* MakeFullScreen(const char* name, GameObject* parent, const char* art, bool hits) {
    GameObject* g = GameObject::Create(name, parent->transform());
    Stretch(g);
    Image* img = AddPicture(g, art, hits);
    img->preserveAspect = false;
    return g;
}

Button* MakeButton(const char* name, GameObject* parent, const char* art, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* g = MakeElement(name, parent, anchor, pos, size);
    AddPicture(g, art);
    return g->AddComponent<Button>();
}

AudioSource* MakeSound(const char* name, Transform* parent, const char* recipe) {
    AudioSource* s = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    s->clip = Synth::Load(recipe);
    return s;
}

// Everything that can be touched moves a little: a slow, soft breathing of its scale.
void Breathe(GameObject* g, float amount, float seconds) {
    Tweens::Scale(g->transform(), 1.0f + amount, seconds,
                  {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
}

// Art is rasterised and sounds are synthesised on the load's worker, off the main thread.
void PrepareShellAssets() {
    SO_Dinosaur::LoadAll();  // the species' roars and bones, read by the controller's first game
    for (const char* art : kArt) Sprite::FromSvgFile(art);
    for (const char* recipe : {kJingle, kMusic, kClick, kMenuRoar}) Synth::Load(recipe);
}

// --- Splash (build index 0) -------------------------------------------------------------------

void BuildSplash(Scene) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    Camera* camera = cam->AddComponent<Camera>();
    camera->SetOrthographicSize(5);
    camera->SetBackgroundColor(kSky);

    GameObject::Create("DoTweenInit")->AddComponent<DoTweenInit>();

    // Analytics starts here so that the first events of the menu are not lost; the object
    // outlives the splash.
    GameObject* services = GameObject::Create("Services");
    services->AddComponent<FirebaseManager>();
    for (auto& part : ServicesParts()) part(*services);
    DontDestroyOnLoad(services);

    GameObject* canvas = MakeCanvas("SplashCanvas", nullptr, 0);
    MakeFullScreen("Background", canvas, "art/shell/splash_bg.svg", false);
    GameObject* logo = MakePicture("Logo", canvas, "art/shell/splash_logo.svg", {0.5f, 0.5f}, {0, 30}, {1100, 640});

    GameObject* splashObject = GameObject::Create("Splash");
    auto* splash = splashObject->AddComponent<Splash_Lumidore>();
    splash->sceneToGo = ShellNames::kMenuScene;
    auto* jingle = splashObject->AddComponent<AudioSource>();
    jingle->clip = Synth::Load(kJingle);
    splash->audioSource = jingle;

    // The splash animation: the jingle starts as the star and the name pop in (at once, so the
    // jingle, whose length is the splash's, is not cut short), then the logo bobs gently until
    // the menu takes over.
    Ref<Splash_Lumidore> splashRef(splash);
    Transform* t = logo->transform();
    t->SetLocalScale(Vector3::zero());
    Tweens::NewSequence()
        .Then(Tweens::Scale(t, 1.0f, 0.7f, {.ease = Ease::OutBack}))
        .CallAt(0.0f, [splashRef] {
            if (Splash_Lumidore* s = splashRef.get()) s->PlaySoundFromAnimation();
        })
        .Then(Tweens::MoveLocalY(t, 14.0f, 0.9f, {.ease = Ease::InOutSine, .loops = 6, .loopMode = LoopMode::Yoyo, .relative = true}));
}

}  // namespace

void AddServicesPart(std::function<void(GameObject& services)> part) {
    if (part) ServicesParts().push_back(std::move(part));
}

void AddMainMenuPart(std::function<void(GameObject& menuCanvas)> part) {
    if (part) MenuParts().push_back(std::move(part));
}

void AddPersistentRootPart(std::function<void(GameObject& root, MainGame& game)> part) {
    if (part) RootParts().push_back(std::move(part));
}

// --- The persistent root (built with the main menu) --------------------------------------------

void BuildPersistentRoot() {
    GameObject* root = GameObject::Create(ShellNames::kRoot);
    // DDOL first: a second copy arriving with a later menu load removes itself before the
    // controller or the hub of that copy wake.
    root->AddComponent<DDOL>();
    MainGame* game = root->AddComponent<MainGame>();
    root->AddComponent<EventsManager>();
    Ref<MainGame> g(game);

    GameObject* cam = GameObject::Create("Main Camera", root->transform());
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    Camera* camera = cam->AddComponent<Camera>();
    camera->SetOrthographicSize(5);
    camera->SetBackgroundColor(kSky);
    cam->AddComponent<Physics2DRaycaster>();
    cam->AddComponent<AudioListener>();
    GameObject* drag = GameObject::Create("CameraDrag", cam->transform());
    drag->SetActive(false);
    game->CameraDragObject = drag;

    AudioSource* music = MakeSound("Music", root->transform(), kMusic);
    music->loop = true;
    music->playOnAwake = true;
    game->_Music = music;
    game->_Clicks = MakeSound("Clicks", root->transform(), kClick);

    GameObject* overlay = MakeCanvas("GameCanvas", root->transform(), 50);
    game->GameCanvas = overlay;
    Button* home = MakeButton("HomeButton", overlay, "art/shell/btn_home.svg", {0, 1}, {140, -140}, {190, 190});
    home->onClick.Add([g] { if (g) g->HomeButtonPressed(); });
    game->HomeButton = home->gameObject();
    Button* back = MakeButton("BackButton", overlay, "art/shell/btn_back.svg", {0, 1}, {140, -140}, {190, 190});
    back->onClick.Add([g] { if (g) g->BackButtonPressed(); });
    game->BackButton = back->gameObject();
    Button* close = MakeButton("CloseInspectButton", overlay, "art/shell/btn_close.svg", {1, 1}, {-140, -140}, {190, 190});
    close->onClick.Add([g] { if (g) g->CloseInspect(); });
    game->CloseInspectButton = close->gameObject();
    Button* dig = MakeButton("DigButton", overlay, "art/shell/btn_dig.svg", {1, 0.5f}, {-170, 0}, {240, 240});
    dig->onClick.Add([g] { if (g) g->DigButtonClick(); });
    game->DigButton = dig->gameObject();
    GameObject* banner = GameObject::Create("BannerBackground", overlay->transform());
    {
        RectTransform* r = RectOf(banner);
        r->SetAnchors({0, 0}, {1, 0});
        r->SetPivot({0.5f, 0});
        r->SetSizeDelta({0, 150});
        banner->AddComponent<Image>()->SetColor(Color(1, 1, 1, 0.6f));
    }
    game->BannerBackground = banner;
    overlay->SetActive(false);

    // The curtains cover everything, input included, until the next level has loaded.
    auto curtain = [root](const char* name, const char* art) {
        GameObject* c = MakeCanvas(name, root->transform(), 100);
        c->AddComponent<CanvasGroup>();
        c->AddComponent<CurtainFade>();
        MakeFullScreen("Curtain", c, art, true);
        c->SetActive(false);
        return c;
    };
    game->TransitionToDigCanvas = curtain("TransitionToDigCanvas", "art/shell/curtain_dig.svg");
    game->TransitionToMuseumCanvas = curtain("TransitionToMuseumCanvas", "art/shell/curtain_museum.svg");

    for (auto& part : RootParts()) part(*root, *game);
}

namespace {

// --- Main menu (build index 1) ----------------------------------------------------------------

std::shared_ptr<const AnimatorController> SettingsPanelController(Ref<GameObject> veil, Ref<GameObject> panel) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "settings";
    c->defaultState = "closed";
    c->triggers = {"open", "close"};
    AnimatorState closed;
    closed.name = "closed";
    closed.onEnter = [veil, panel](Animator&) {
        if (veil) veil->SetActive(false);
        if (panel) panel->SetActive(false);
    };
    AnimatorState open;
    open.name = "open";
    open.onEnter = [veil, panel](Animator&) {
        if (veil) veil->SetActive(true);
        if (!panel) return;
        panel->SetActive(true);
        panel->transform()->SetLocalScale(Vector3::zero());
        Tweens::Scale(panel->transform(), 1.0f, 0.35f, {.ease = Ease::OutBack});
    };
    c->states = {closed, open};
    c->transitions = {{"open", "closed", "open", 0}, {"close", "open", "closed", 0}};
    return c;
}

void BuildMainMenu(Scene) {
    BuildPersistentRoot();

    GameObject* canvas = MakeCanvas("MenuCanvas", nullptr, 0);
    MainMenu* menu = canvas->AddComponent<MainMenu>();
    Ref<MainMenu> m(menu);
    AudioSource* tap = MakeSound("MenuClicks", canvas->transform(), kClick);
    Ref<AudioSource> tapRef(tap);
    auto click = [tapRef] {
        if (tapRef) tapRef->Play();
    };

    MakeFullScreen("Background", canvas, "art/shell/menu_bg.svg", false);

    Button* play = MakeButton("PlayButton", canvas, "art/shell/btn_play.svg", {0.5f, 0.5f}, {0, -40}, {400, 400});
    play->onClick.Add([m, click] {
        click();
        if (m) m->StartGame();
    });
    Breathe(play->gameObject(), 0.07f, 0.8f);

    // A friendly dinosaur keeps the child company; touched, it gives a little roar and a hop.
    Button* buddy = MakeButton("MenuDino", canvas, "art/shell/menu_dino.svg", {0.5f, 0.5f}, {-600, -200}, {560, 560});
    AudioSource* roar = MakeSound("MenuDinoRoar", buddy->transform(), kMenuRoar);
    Ref<AudioSource> roarRef(roar);
    Ref<GameObject> buddyRef(buddy->gameObject());
    auto hop = std::make_shared<Tween>();
    buddy->onClick.Add([roarRef, buddyRef, hop] {
        if (roarRef) roarRef->Play();
        if (buddyRef && !hop->active())
            *hop = Tweens::PunchScale(buddyRef->transform(), {.amount = {0.12f, 0.12f, 0}, .vibrato = 6}, 0.5f);
    });
    // It sways on its feet all the while.
    Tweens::RotateLocal(buddy->transform(), {0, 0, 3}, 1.6f,
                        {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});

    Button* settingsButton = MakeButton("SettingsButton", canvas, "art/shell/btn_settings.svg", {1, 1}, {-140, -140}, {180, 180});
    // The cog turns slowly, so it too looks alive.
    Tweens::RotateLocal(settingsButton->transform(), {0, 0, -360}, 16.0f,
                        {.ease = Ease::Linear, .loops = -1, .relative = true});
    settingsButton->onClick.Add([m, click] {
        click();
        if (m) m->OpenSettings();
    });

    GameObject* version = MakeElement("VersionLabel", canvas, {1, 1}, {-140, -260}, {240, 40});
    Text* versionText = version->AddComponent<Text>();
    versionText->SetFontSize(26);
    versionText->alignment = TextAnchor::MiddleCenter;
    versionText->SetColor(Color(kInk.r, kInk.g, kInk.b, 0.6f));
    versionText->raycastTarget = false;
    version->AddComponent<AppVersion>();

    for (auto& part : MenuParts()) part(*canvas);

    // Settings: always active so its start applies the stored switches; the animator shows
    // and hides the panel. Created last, so the open panel covers everything else.
    GameObject* settingsObject = GameObject::Create("Settings", canvas->transform());
    Stretch(settingsObject);
    Settings* settings = settingsObject->AddComponent<Settings>();
    Ref<Settings> s(settings);

    GameObject* veil = GameObject::Create("Veil", settingsObject->transform());
    Stretch(veil);
    veil->AddComponent<Image>()->SetColor(Color(kInk.r, kInk.g, kInk.b, 0.55f));
    Button* veilButton = veil->AddComponent<Button>();

    GameObject* panel = MakePicture("Panel", settingsObject, "art/shell/settings_panel.svg", {0.5f, 0.5f}, {0, 0}, {900, 760});
    Button* musicSwitch = MakeButton("MusicSwitch", panel, "art/shell/switch_music_on.svg", {0.5f, 0.5f}, {0, 150}, {460, 280});
    musicSwitch->GetComponent<Image>()->SetColor(Color::clear());  // the on/off pictures below show
    settings->_MusicOn = MakePicture("MusicOn", musicSwitch->gameObject(), "art/shell/switch_music_on.svg", {0.5f, 0.5f}, {0, 0}, {460, 280});
    settings->_MusicOff = MakePicture("MusicOff", musicSwitch->gameObject(), "art/shell/switch_music_off.svg", {0.5f, 0.5f}, {0, 0}, {460, 280});
    musicSwitch->onClick.Add([s, click] {
        click();
        if (s) s->ToggleMusic();
    });
    Button* soundSwitch = MakeButton("SoundSwitch", panel, "art/shell/switch_sound_on.svg", {0.5f, 0.5f}, {0, -150}, {460, 280});
    soundSwitch->GetComponent<Image>()->SetColor(Color::clear());
    settings->_SoundOn = MakePicture("SoundOn", soundSwitch->gameObject(), "art/shell/switch_sound_on.svg", {0.5f, 0.5f}, {0, 0}, {460, 280});
    settings->_SoundOff = MakePicture("SoundOff", soundSwitch->gameObject(), "art/shell/switch_sound_off.svg", {0.5f, 0.5f}, {0, 0}, {460, 280});
    soundSwitch->onClick.Add([s, click] {
        click();
        if (s) s->ToggleSound();
    });
    Button* closeSettings = MakeButton("CloseSettingsButton", panel, "art/shell/btn_close.svg", {1, 1}, {-30, -30}, {160, 160});

    Animator* animator = settingsObject->AddComponent<Animator>();
    animator->SetController(SettingsPanelController(veil, panel));
    menu->_SettingsAnimator = animator;
    Ref<Animator> a(animator);
    auto closePanel = [a, click] {
        click();
        if (a) a->SetTrigger("close");
    };
    veilButton->onClick.Add(closePanel);
    closeSettings->onClick.Add(closePanel);
    veil->SetActive(false);
    panel->SetActive(false);
}

}  // namespace

void RegisterShellScenes() {
    BuildSettings::Register({0, ShellNames::kSplashScene, PrepareShellAssets, BuildSplash});
    BuildSettings::Register({1, ShellNames::kMenuScene, PrepareShellAssets, BuildMainMenu});
}
