#include "game/scenes/ShellScenes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Context.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/input/BackKey.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Font.h"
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
#include "game/shell/PanelPictures.h"
#include "game/shell/Settings.h"
#include "game/shell/Splash_Lumidore.h"
#include "game/scenes/SceneKit.h"

using namespace engine;
using namespace SceneKit;

namespace {

// --- Art and sound of these scenes -------------------------------------------------------------

// The splash's pictures are its own: the menu does not hold them, so they go with the splash.
constexpr const char* kSplashArt[] = {"art/shell/splash_bg.svg", "art/shell/splash_logo.svg"};
constexpr const char* kArt[] = {
    "art/shell/menu_bg.svg",
    "art/shell/btn_play.svg",       "art/shell/btn_settings.svg",    "art/shell/btn_close.svg",
    "art/shell/btn_home.svg",       "art/shell/btn_back.svg",        "art/shell/btn_dig.svg",
    "art/shell/menu_dino.svg",
};  // the curtains make their own pictures when they come down
// The settings panel's pictures are made when it opens.
constexpr const char* kSettingsArt[] = {
    "art/shell/settings_panel.svg", "art/shell/switch_music_on.svg", "art/shell/switch_music_off.svg",
    "art/shell/switch_sound_on.svg", "art/shell/switch_sound_off.svg",
};
constexpr const char* kJingle = "splash_jingle";
constexpr const char* kMusic = "music_theme";
constexpr const char* kClick = "click";
constexpr const char* kMenuRoar = "roar_small";

// Pieces other areas add to the persistent objects (see the header). They belong to the engine
// context the scenes were registered in, so registering again in a fresh one adds each once.
struct ShellParts {
    std::vector<std::function<void(GameObject&)>> services, menu;
    std::vector<std::function<void(GameObject&, MainGame&)>> root;
    std::vector<std::string> menuArt;  // registered before any load; read by the menu's prepare step
    std::vector<std::string> menuPanelArt;   // likewise, for their sizes only
    std::vector<std::string> menuSounds;   // likewise
};
ShellParts& Parts() { return engine::Context::Current().Get<ShellParts>(); }
std::vector<std::function<void(GameObject&)>>& ServicesParts() { return Parts().services; }
std::vector<std::function<void(GameObject&)>>& MenuParts() { return Parts().menu; }
std::vector<std::function<void(GameObject&, MainGame&)>>& RootParts() { return Parts().root; }

// Art is rasterised and sounds are synthesised on the load's worker, off the main thread; each
// scene holds them while it is loaded.
struct ShellAssets {
    std::vector<std::shared_ptr<Sprite>> art;
    std::vector<AudioClipPtr> sounds;
};

constexpr const char* kMenuBackground = "art/shell/menu_bg.svg";
constexpr const char* kSplashBackground = "art/shell/splash_bg.svg";
constexpr const char* kPlayArt = "art/shell/btn_play.svg";
constexpr Vector2 kPlaySize{400, 400};
constexpr float kPlayBreath = 1.07f;

// Made at the raster the scene draws them from: the backgrounds cover the canvas, and the play
// button breathes larger than its art is first made.
std::shared_ptr<Sprite> ShellArt(std::string_view file) {
    if (file == kMenuBackground || file == kSplashBackground) return ArtShownOnCanvas(std::string(file), WholeReferenceCanvas());
    if (file == kPlayArt) return ArtShownOnCanvas(kPlayArt, {.box = kPlaySize, .grow = kPlayBreath});
    return SceneArt(std::string(file));
}

ShellAssets MakeShellAssets() {
    SO_Dinosaur::LoadAll();  // the species' roars, read by the controller's first game
    ShellAssets a;
    for (const char* art : kArt) a.art.push_back(ShellArt(art));
    for (const char* recipe : {kJingle, kMusic, kClick, kMenuRoar}) a.sounds.push_back(Synth::Load(recipe));
    return a;
}

ShellAssets MakeSplashAssets() {
    ShellAssets a = MakeShellAssets();
    for (const char* art : kSplashArt) a.art.push_back(ShellArt(art));
    return a;
}

// The menu also makes the art of the parts other areas add to it.
ShellAssets MakeMenuAssets() {
    ShellAssets a = MakeShellAssets();
    for (const std::string& file : Parts().menuArt) a.art.push_back(SceneArt(file));
    // Closed panels' art: its size only, so laying the panels out parses nothing on the main thread.
    float w = 0, h = 0;
    for (const char* file : kSettingsArt) (void)TextureCache::SvgSize(file, w, h);
    for (const std::string& file : Parts().menuPanelArt) (void)TextureCache::SvgSize(file, w, h);
    for (const std::string& recipe : Parts().menuSounds) a.sounds.push_back(Synth::Load(recipe));
    // The menu's first text would otherwise search the system's fonts in its first frame.
    for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) FontFace::FindAhead(style);
    return a;
}

PreparedAssets<ShellAssets> g_splashAssets, g_menuAssets;

// --- Splash (build index 0) -------------------------------------------------------------------

void BuildSplash(Scene) {
    HoldForScene(g_splashAssets.Take(MakeSplashAssets));
    MainCamera(nullptr, {.raycaster = false});

    GameObject::Create("DoTweenInit")->AddComponent<DoTweenInit>();

    // Analytics starts here so that the first events of the menu are not lost; the object
    // outlives the splash.
    GameObject* services = GameObject::Create("Services");
    services->AddComponent<FirebaseManager>();
    for (auto& part : ServicesParts()) part(*services);
    DontDestroyOnLoad(services);

    GameObject* canvas = MakeCanvas("SplashCanvas", nullptr, 0);
    FullScreenPicture("Background", *canvas, kSplashBackground, false);
    GameObject* logo = Picture("Logo", *canvas, "art/shell/splash_logo.svg", {0, 30}, {1100, 640})->gameObject();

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

void AddMainMenuArt(std::vector<std::string> files) {
    auto& art = Parts().menuArt;
    for (std::string& f : files)
        if (std::find(art.begin(), art.end(), f) == art.end()) art.push_back(std::move(f));
}

void AddMainMenuPanelArt(std::vector<std::string> files) {
    auto& art = Parts().menuPanelArt;
    for (std::string& f : files)
        if (std::find(art.begin(), art.end(), f) == art.end()) art.push_back(std::move(f));
}

void AddMainMenuSounds(std::vector<std::string> recipes) {
    auto& sounds = Parts().menuSounds;
    for (std::string& r : recipes)
        if (std::find(sounds.begin(), sounds.end(), r) == sounds.end()) sounds.push_back(std::move(r));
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

    Camera* camera = MainCamera(root->transform(), {.listener = true});
    GameObject* drag = GameObject::Create("CameraDrag", camera->transform());
    drag->SetActive(false);
    game->CameraDragObject = drag;

    AudioSource* music = Sound("Music", root->transform(), kMusic);
    music->loop = true;
    music->playOnAwake = true;
    game->_Music = music;
    game->_Clicks = Sound("Clicks", root->transform(), kClick);

    GameObject* overlay = MakeCanvas("GameCanvas", root->transform(), 50);
    game->GameCanvas = overlay;
    Button* home = RoundButton("HomeButton", *overlay, "art/shell/btn_home.svg", {140, -140}, {190, 190}, {0, 1});
    home->onClick.Add([g] { if (g) g->HomeButtonPressed(); });
    game->HomeButton = home->gameObject();
    Button* back = RoundButton("BackButton", *overlay, "art/shell/btn_back.svg", {140, -140}, {190, 190}, {0, 1});
    back->onClick.Add([g] { if (g) g->BackButtonPressed(); });
    game->BackButton = back->gameObject();
    Button* close = RoundButton("CloseInspectButton", *overlay, "art/shell/btn_close.svg", {-140, -140}, {190, 190}, {1, 1});
    close->onClick.Add([g] { if (g) g->CloseInspect(); });
    game->CloseInspectButton = close->gameObject();
    Button* dig = RoundButton("DigButton", *overlay, "art/shell/btn_dig.svg", {-170, 0}, {240, 240}, {1, 0.5f});
    dig->onClick.Add([g] { if (g) g->DigButtonClick(); });
    game->DigButton = dig->gameObject();
    GameObject* banner = GameObject::Create("BannerBackground", overlay->transform());
    {
        RectTransform* r = banner->GetOrAddComponent<RectTransform>();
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
        auto* fade = c->AddComponent<CurtainFade>();
        fade->art = art;
        fade->picture = FullScreenPicture("Curtain", *c, "", true);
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
        PanelPictures::WhenReadyFor(panel.get(), [panel] {
            if (panel) Tweens::Scale(panel->transform(), 1.0f, 0.35f, {.ease = Ease::OutBack});
        });
    };
    c->states = {closed, open};
    c->transitions = {{"open", "closed", "open", 0}, {"close", "open", "closed", 0}};
    return c;
}

void BuildMainMenu(Scene) {
    HoldForScene(g_menuAssets.Take(MakeMenuAssets));
    BuildPersistentRoot();

    GameObject* canvas = MakeCanvas("MenuCanvas", nullptr, 0);
    MainMenu* menu = canvas->AddComponent<MainMenu>();
    Ref<MainMenu> m(menu);
    AudioSource* tap = Sound("MenuClicks", canvas->transform(), kClick);
    Ref<AudioSource> tapRef(tap);
    auto click = [tapRef] {
        if (tapRef) tapRef->Play();
    };

    FullScreenPicture("Background", *canvas, kMenuBackground, false);

    Button* play = RoundButton("PlayButton", *canvas, kPlayArt, {0, -40}, kPlaySize);
    play->onClick.Add([m, click] {
        click();
        if (m) m->StartGame();
    });
    Breathe(play->transform(), kPlayBreath, 0.8f);

    // A friendly dinosaur keeps the child company; touched, it gives a little roar and a hop.
    Button* buddy = MakeButton("MenuDino", *canvas, "art/shell/menu_dino.svg", {-600, -200}, {560, 560});
    AudioSource* roar = Sound("MenuDinoRoar", buddy->transform(), kMenuRoar);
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

    Button* settingsButton = RoundButton("SettingsButton", *canvas, "art/shell/btn_settings.svg", {-140, -140}, {180, 180}, {1, 1});
    // The cog turns slowly, so it too looks alive.
    Tweens::RotateLocal(settingsButton->transform(), {0, 0, -360}, 16.0f,
                        {.ease = Ease::Linear, .loops = -1, .relative = true});
    settingsButton->onClick.Add([m, click] {
        click();
        if (m) m->OpenSettings();
    });
    AnswerTaps(*settingsButton, false);

    GameObject* version = Element("VersionLabel", *canvas, {-140, -260}, {240, 40}, {1, 1});
    Text* versionText = version->AddComponent<Text>();
    versionText->SetFontSize(26);
    versionText->alignment = TextAnchor::MiddleCenter;
    versionText->SetColor(Palette::WithAlpha(Palette::Outline, 0.6f));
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
    veil->AddComponent<Image>()->SetColor(Palette::WithAlpha(Palette::Outline, 0.55f));
    Button* veilButton = veil->AddComponent<Button>();

    // Its pictures are made when it first opens; until then the panel stays at its opening's
    // start (scale zero) and the veil alone shows, as in the opening's first frame.
    ArtOnDemand later;
    GameObject* panel = PanelPicture("Panel", *settingsObject, "art/shell/settings_panel.svg", {0, 0}, {900, 760})->gameObject();
    Button* musicSwitch = MakeButton("MusicSwitch", *panel, "art/shell/switch_music_on.svg", {0, 150}, {460, 280});
    musicSwitch->GetComponent<Image>()->SetColor(Color::clear());  // the on/off pictures below show
    settings->_MusicOn = Picture("MusicOn", *musicSwitch->gameObject(), "art/shell/switch_music_on.svg", {0, 0}, {460, 280})->gameObject();
    settings->_MusicOff = Picture("MusicOff", *musicSwitch->gameObject(), "art/shell/switch_music_off.svg", {0, 0}, {460, 280})->gameObject();
    musicSwitch->onClick.Add([s, click] {
        click();
        if (s) s->ToggleMusic();
    });
    Button* soundSwitch = MakeButton("SoundSwitch", *panel, "art/shell/switch_sound_on.svg", {0, -150}, {460, 280});
    soundSwitch->GetComponent<Image>()->SetColor(Color::clear());
    settings->_SoundOn = Picture("SoundOn", *soundSwitch->gameObject(), "art/shell/switch_sound_on.svg", {0, 0}, {460, 280})->gameObject();
    settings->_SoundOff = Picture("SoundOff", *soundSwitch->gameObject(), "art/shell/switch_sound_off.svg", {0, 0}, {460, 280})->gameObject();
    soundSwitch->onClick.Add([s, click] {
        click();
        if (s) s->ToggleSound();
    });
    Button* closeSettings = RoundButton("CloseSettingsButton", *panel, "art/shell/btn_close.svg", {-30, -30}, {160, 160}, {1, 1});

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
    panel->AddComponent<BackKeyListener>()->onBack = closePanel;  // the back key closes it too
    veil->SetActive(false);
    panel->SetActive(false);
    panel->AddComponent<PanelPictures>();   // added closed, so it first asks when the panel opens
}

}  // namespace

void RegisterShellScenes() {
    BuildSettings::Register({0, ShellNames::kSplashScene, [] { g_splashAssets.Prepare(MakeSplashAssets); }, BuildSplash});
    BuildSettings::Register({1, ShellNames::kMenuScene, [] { g_menuAssets.Prepare(MakeMenuAssets); }, BuildMainMenu});
}
