#include "game/scenes/CharacterTemplates.h"

#include <map>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/characters/CanvasUnlock.h"
#include "game/characters/PopOnEnable.h"
#include "game/characters/StayInView.h"
#include "game/characters/Tiny.h"
#include "game/characters/VictoryCelebration.h"

using namespace engine;

namespace {

// --- Palette (ART.md) ---
constexpr Color kOutline{0x2B / 255.f, 0x23 / 255.f, 0x40 / 255.f, 1};
constexpr Color kYellow{1.0f, 0xC8 / 255.f, 0x3D / 255.f, 1};
constexpr Color kGreen{0x5D / 255.f, 0xD3 / 255.f, 0x9E / 255.f, 1};
constexpr Color kRed{1.0f, 0x6B / 255.f, 0x6B / 255.f, 1};
constexpr Color kBlue{0x4D / 255.f, 0x9D / 255.f, 0xE0 / 255.f, 1};
constexpr Color kSky{0x8F / 255.f, 0xD3 / 255.f, 1.0f, 1};

constexpr const char* kCheers[] = {"cheer_1", "cheer_2", "cheer_3"};
constexpr const char* kCelebrationSound = "confetti";

// Sprites are shared by every copy of a template; SVG sprites re-rasterise for the screen.
std::shared_ptr<Sprite> Art(const std::string& file, float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f}) {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    auto& s = cache[file];
    if (!s) s = Sprite::FromSvgFile("art/" + file, pixelsPerUnit, pivot);
    return s;
}

// =============================================================================================
// The guide: a baby pterosaur in an explorer's hat. The minigames move the root; every motion
// of the guide's own happens on the "Hop" child, the wings turn about their shoulders, and
// "Breath" breathes all the time so the guide never stands still.
// =============================================================================================

constexpr float kGuidePixelsPerUnit = 110;  // the 240 px tall drawing stands about 2.2 units

struct GuideParts {
    Transform* hop = nullptr;
    Transform* wingL = nullptr;
    Transform* wingR = nullptr;
};

GuideParts PartsOf(Animator& a) {
    Transform* root = a.transform();
    return {root->Find("Hop"), root->Find("Hop/Breath/WingL"), root->Find("Hop/Breath/WingR")};
}

// Stops the previous move and puts the parts back at rest, so moves never pile up.
void Rest(const GuideParts& p) {
    if (p.hop) {
        Tweens::KillTweensOf(p.hop);
        p.hop->SetLocalPosition({0, 0, 0});
        p.hop->SetLocalEulerAngles({0, 0, 0});
        p.hop->SetLocalScale({1, 1, 1});
    }
    for (Transform* w : {p.wingL, p.wingR})
        if (w) {
            Tweens::KillTweensOf(w);
            w->SetLocalEulerAngles({0, 0, 0});
        }
}

// Both wings up by `degrees` and back, `beats` times, each beat `seconds` long (-1: for ever).
void Flap(const GuideParts& p, float degrees, float seconds, int beats) {
    const TweenSettings s{.ease = Ease::InOutSine, .loops = beats < 0 ? -1 : beats * 2, .loopMode = LoopMode::Yoyo};
    // The left wing is mirrored, so the same lift is the opposite turn.
    if (p.wingR) Tweens::RotateLocal(p.wingR, {0, 0, degrees}, seconds / 2, s);
    if (p.wingL) Tweens::RotateLocal(p.wingL, {0, 0, -degrees}, seconds / 2, s);
}

void Squash(Transform* hop) {
    Tweens::PunchScale(hop, {.amount = {0.18f, -0.16f, 0}, .vibrato = 4, .elasticity = 0.6f}, 0.3f);
}

void GuideIdle(Animator& a) {
    GuideParts p = PartsOf(a);
    Rest(p);
    Flap(p, 8, 1.8f, -1);
}

void GuideIn(Animator& a) {
    GuideParts p = PartsOf(a);
    Rest(p);
    Flap(p, 30, 0.24f, 3);
    if (p.hop) Tweens::PunchScale(p.hop, {.amount = {0.12f, 0.12f, 0}, .vibrato = 5}, 0.6f);
}

void GuideOut(Animator& a) {
    // A wave goodbye with the right wing.
    GuideParts p = PartsOf(a);
    Rest(p);
    if (p.wingR)
        Tweens::RotateLocal(p.wingR, {0, 0, 45}, 0.14f,
                            {.ease = Ease::InOutSine, .loops = 6, .loopMode = LoopMode::Yoyo});
}

void GuideHappy(Animator& a) {
    GuideParts p = PartsOf(a);
    Rest(p);
    Flap(p, 35, 0.2f, 3);
    if (!p.hop) return;
    Ref<Transform> hop(p.hop);
    Tweens::JumpLocal(p.hop, {.end = {0, 0, 0}, .power = 0.6f, .jumps = 1}, 0.42f)
        .OnFinish([hop] { if (hop) Squash(hop.get()); });
}

void GuideCelebration(Animator& a) {
    // Hops and rocks from side to side until the celebration closes.
    GuideParts p = PartsOf(a);
    Rest(p);
    Flap(p, 40, 0.22f, -1);
    if (!p.hop) return;
    Tweens::JumpLocal(p.hop, {.end = {0, 0, 0}, .power = 0.8f, .jumps = 1}, 0.55f, {.loops = -1});
    p.hop->SetLocalEulerAngles({0, 0, -10});
    Tweens::RotateLocal(p.hop, {0, 0, 10}, 0.55f, {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
}

std::shared_ptr<const AnimatorController> GuideController() {
    static std::shared_ptr<const AnimatorController> controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "tiny";
        c->defaultState = "idle";
        c->triggers = {"in", "out", "happy", "celebration"};
        c->states = {
            {.name = "idle", .loop = true, .onEnter = GuideIdle},
            {.name = "in", .loop = false, .duration = 0.8f, .onEnter = GuideIn},
            {.name = "out", .loop = false, .duration = 0.9f, .onEnter = GuideOut},
            {.name = "happy", .loop = false, .duration = 0.75f, .onEnter = GuideHappy},
            {.name = "celebration", .loop = true, .onEnter = GuideCelebration},
        };
        for (const std::string& t : c->triggers) c->transitions.push_back({.trigger = t, .to = t, .fade = 0});
        return std::shared_ptr<const AnimatorController>(c);
    }();
    return controller;
}

GameObject* SpriteChild(Transform* parent, const char* name, std::shared_ptr<Sprite> sprite, Vector3 at, int order) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(at);
    auto* r = g->AddComponent<SpriteRenderer>();
    r->SetSprite(std::move(sprite));
    r->SetSortingOrder(order);
    return g;
}

void BuildTiny(GameObject& root) {
    constexpr float ppu = kGuidePixelsPerUnit;
    constexpr int order = 40;  // above the scenery and the props of a minigame
    Transform* t = root.transform();

    SpriteChild(t, "Shadow", Art("guide/tiny_shadow.svg", ppu), {0, 0.05f, 0}, order - 2);
    Transform* hop = GameObject::Create("Hop", t)->transform();
    Transform* breath = GameObject::Create("Breath", hop)->transform();

    // Shoulders in the body drawing: (100 ± 40, 140) px from its top-left; the body's pivot is
    // between the feet.
    const Vector3 shoulder{40 / ppu, (240 - 140) / ppu, 0};
    Transform* wingR = GameObject::Create("WingR", breath)->transform();
    wingR->SetLocalPosition(shoulder);
    Transform* wingL = GameObject::Create("WingL", breath)->transform();
    wingL->SetLocalPosition({-shoulder.x, shoulder.y, 0});
    wingL->SetLocalScale({-1, 1, 1});
    const Vector2 wingPivot{8 / 130.f, 1 - 30 / 100.f};
    for (Transform* w : {wingR, wingL})
        SpriteChild(w, "Art", Art("guide/tiny_wing.svg", ppu, wingPivot), {0, 0, 0}, order - 1);
    SpriteChild(breath, "Body", Art("guide/tiny_body.svg", ppu, {0.5f, 0}), {0, 0, 0}, order);

    Tweens::Scale(breath, Vector3{1.03f, 0.97f, 1}, 1.1f,
                  {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});

    auto* voice = root.AddComponent<AudioSource>();
    voice->SetVolume(0.8f);
    auto* animator = root.AddComponent<Animator>();
    animator->SetController(GuideController());

    auto* tiny = root.AddComponent<Tiny>();
    tiny->_Animator = animator;
    for (const char* cheer : kCheers)
        if (auto clip = Synth::Load(cheer)) tiny->happyClips.push_back(clip);
}

// =============================================================================================
// UI helpers (canvas units of the 1920x1080 reference screen, y up, origin at the centre)
// =============================================================================================

RectTransform* Rect(GameObject* g, Vector2 at, Vector2 size) {
    auto* rt = g->GetOrAddComponent<RectTransform>();
    rt->SetSize(size);
    rt->SetAnchoredPosition(at);
    return rt;
}

void Stretch(GameObject* g) {
    auto* rt = g->GetOrAddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

Image* ImageChild(GameObject& parent, const char* name, const std::string& art, Vector2 at, Vector2 size) {
    GameObject* g = GameObject::Create(name, parent.transform());
    Rect(g, at, size);
    auto* image = g->AddComponent<Image>();
    if (!art.empty()) image->SetSprite(Art(art));
    image->preserveAspect = true;
    return image;
}

Image* FullScreen(GameObject& parent, const char* name, Color color) {
    GameObject* g = GameObject::Create(name, parent.transform());
    Stretch(g);
    auto* image = g->AddComponent<Image>();
    image->SetColor(color);
    return image;
}

// A large picture drawn as four quarter pictures (<art>_tl.svg, _tr, _bl, _br): the software
// renderer of the headless mode smears textured triangles that span most of the screen.
void Quarters(GameObject& parent, const std::string& art, Vector2 size) {
    const Vector2 q{size.x / 2, size.y / 2};
    const std::pair<const char*, Vector2> parts[] = {
        {"tl", {-q.x / 2, q.y / 2}}, {"tr", {q.x / 2, q.y / 2}}, {"bl", {-q.x / 2, -q.y / 2}}, {"br", {q.x / 2, -q.y / 2}}};
    for (const auto& [name, at] : parts) ImageChild(parent, name, art + "_" + name + ".svg", at, q)->raycastTarget = false;
}

void MakeRootCanvas(GameObject& root, RenderMode mode, int order) {
    auto* canvas = root.AddComponent<Canvas>();
    canvas->SetRenderMode(mode);
    canvas->SetSortingOrder(order);
    root.AddComponent<CanvasScaler>();
    root.GetOrAddComponent<RectTransform>();
}

void Pulse(Transform* t, float to, float seconds) {
    Tweens::Scale(t, Vector3{to, to, 1}, seconds, {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
}

// =============================================================================================
// The victory celebration: a smiling star over turning rays, confetti from the top and a burst
// of twinkles, on a canvas in front of the main camera. A tap anywhere ends it early.
// =============================================================================================

constexpr int kCelebrationOrder = 500;  // in front of everything of a minigame

ParticleSystem* Confetti(GameObject& effects, const char* name, Color color, Vector2 at, std::uint32_t seedShift) {
    GameObject* g = GameObject::Create(name, effects.transform());
    g->transform()->SetLocalPosition({at.x, at.y, 0});
    auto* p = g->AddComponent<ParticleSystem>();
    p->SetSprite(Art("celebration/confetti.svg"));
    p->SetSortingOrder(kCelebrationOrder + 5);
    p->settings = ParticleSettings{
        .duration = 1.0f + 0.1f * static_cast<float>(seedShift), .looping = true, .playOnAwake = true,
        .rate = 8, .burst = 6, .maxParticles = 70, .lifetime = 3.5f, .lifetimeJitter = 0.2f,
        .speed = 3.0f, .speedJitter = 0.5f, .directionDegrees = -90, .spreadDegrees = 70,
        .radius = 1.6f, .gravity = {0, -2.5f}, .size = 0.36f, .endSize = 0.3f, .spinDegrees = 320,
        .color = color, .endColor = {color.r, color.g, color.b, 0.6f}, .worldSpace = true};
    return p;
}

ParticleSystem* Twinkles(GameObject& effects) {
    GameObject* g = GameObject::Create("Twinkles", effects.transform());
    g->transform()->SetLocalPosition({0, 0.55f, 0});  // behind the star
    auto* p = g->AddComponent<ParticleSystem>();
    p->SetSprite(Art("celebration/sparkle.svg"));
    p->SetSortingOrder(kCelebrationOrder + 4);
    p->settings = ParticleSettings{
        .duration = 1.2f, .looping = true, .playOnAwake = true, .rate = 10, .burst = 26,
        .maxParticles = 80, .lifetime = 1.2f, .lifetimeJitter = 0.3f, .speed = 6.5f, .speedJitter = 0.4f,
        .directionDegrees = 90, .spreadDegrees = 360, .radius = 1.7f, .gravity = {0, -3},
        .size = 0.55f, .endSize = 0.12f, .spinDegrees = 180,
        .color = kYellow, .endColor = {kYellow.r, kYellow.g, kYellow.b, 0}, .worldSpace = true};
    return p;
}

void BuildVictoryCelebration(GameObject& root) {
    MakeRootCanvas(root, RenderMode::ScreenSpaceCamera, kCelebrationOrder);
    root.GetComponent<Canvas>()->planeDistance = 5;
    auto* group = root.AddComponent<CanvasGroup>();

    // A soft wash that also takes the tap that skips the celebration.
    Image* wash = FullScreen(root, "Wash", {1, 1, 1, 0.28f});
    auto* skip = wash->gameObject()->AddComponent<Button>();
    skip->wobble = false;

    GameObject* rays = GameObject::Create("Rays", root.transform());
    Rect(rays, {0, 60}, {1000, 1000});
    Quarters(*rays, "celebration/rays", {1000, 1000});
    Tweens::RotateLocal(rays->transform(), {0, 0, 360}, 14, {.ease = Ease::Linear, .loops = -1, .relative = true});

    GameObject* star = GameObject::Create("Star", root.transform());
    Rect(star, {0, 60}, {520, 520});
    star->AddComponent<PopOnEnable>();
    Image* face = ImageChild(*star, "Face", "celebration/star_badge.svg", {0, 0}, {520, 520});
    Pulse(face->transform(), 1.07f, 0.7f);

    // Particles live in the world, not on the canvas: they follow the camera from a child, in
    // world units of the 10-unit-tall view. Confetti falls from just above the top edge, in the
    // four UI colours.
    GameObject* effects = GameObject::Create("Effects", root.transform());
    effects->AddComponent<StayInView>();
    // Eight narrow columns, the colours taking turns, so they mix as they fall.
    const Color colours[] = {kYellow, kGreen, kRed, kBlue};
    std::vector<Ref<ParticleSystem>> particles;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Confetti" + std::to_string(i + 1);
        const float x = -7.7f + 2.2f * static_cast<float>(i);
        particles.push_back(Confetti(*effects, name.c_str(), colours[(i * 3) % 4], {x, 6.0f}, static_cast<std::uint32_t>(i)));
    }
    particles.push_back(Twinkles(*effects));

    auto* fanfare = root.AddComponent<AudioSource>();
    fanfare->clip = Synth::Load(kCelebrationSound);
    fanfare->playOnAwake = true;
    fanfare->SetVolume(0.9f);

    auto* celebration = root.AddComponent<VictoryCelebration>();
    celebration->victoryScene = group;
    celebration->particles = std::move(particles);
    Ref<VictoryCelebration> self(celebration);
    skip->onClick.Add([self] { if (self) self->NextScene(); });
}

// =============================================================================================
// The unlock card: the new dinosaur in a sky window, its name below, play again on the left and
// the museum on the right (icons only, big, away from the bottom corners), and the veil that
// fades in on the way to the museum.
// =============================================================================================

constexpr int kCardOrder = 400;

// The button pops in with the card and then breathes; the pulse is on the icon so the pop and
// the button's own press wobble never fight over one scale.
Button* IconButton(GameObject& parent, const char* name, const char* art, Vector2 at) {
    GameObject* g = GameObject::Create(name, parent.transform());
    Rect(g, at, {250, 250});
    g->AddComponent<PopOnEnable>()->delay = 0.25f;
    Image* icon = ImageChild(*g, "Icon", art, {0, 0}, {250, 250});
    Pulse(icon->transform(), 1.06f, 0.8f);
    auto* button = g->AddComponent<Button>();
    button->SetTargetGraphic(icon);
    return button;
}

void BuildCanvasUnlock(GameObject& root) {
    MakeRootCanvas(root, RenderMode::ScreenSpaceOverlay, kCardOrder);
    auto* card = root.AddComponent<CanvasUnlock>();
    card->_AudioSource = root.AddComponent<AudioSource>();

    // Dims the feeding scene and keeps its foods from being dragged under the card.
    FullScreen(root, "Dim", {kOutline.r, kOutline.g, kOutline.b, 0.45f});

    GameObject* panel = GameObject::Create("Card", root.transform());
    Rect(panel, {0, 20}, {1000, 820});
    panel->AddComponent<PopOnEnable>();
    Quarters(*panel, "unlock/card_panel", {1000, 820});
    // The picture's origin is where the dinosaur's feet go: on the meadow of the card's window,
    // a little smaller than life so the tallest species (the sail) keeps clear of the frame.
    GameObject* window = GameObject::Create("DinoImagePlaceholder", panel->transform());
    Rect(window, {0, -110}, {860, 460})->SetPivot({0.5f, 0});
    window->transform()->SetLocalScale({0.88f, 0.88f, 1});
    card->DinoImagePlaceholder = window->transform();

    GameObject* label = GameObject::Create("DinoName", panel->transform());
    Rect(label, {0, -292}, {920, 170});
    auto* name = label->AddComponent<Text>();
    name->SetFontSize(128);
    name->alignment = TextAnchor::MiddleCenter;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    name->SetColor(kOutline);
    name->raycastTarget = false;
    card->DinoName = name;

    Ref<CanvasUnlock> self(card);
    Button* again = IconButton(root, "PlayAgainButton", "unlock/button_replay.svg", {-690, 0});
    again->onClick.Add([self] { if (self) self->RestartGame(); });
    Button* museum = IconButton(root, "MuseumButton", "unlock/button_museum.svg", {690, 0});
    museum->onClick.Add([self] { if (self) self->GoToMuseum(); });

    Image* veil = FullScreen(root, "Veil", {kSky.r, kSky.g, kSky.b, 0});
    veil->raycastTarget = false;
    card->veil = veil;
}

}  // namespace

void PrepareCharacterAssets() {
    for (const char* cheer : kCheers) Synth::Load(cheer);
    Synth::Load(kCelebrationSound);
}

void RegisterCharacterTemplates() {
    Tweens::Init();
    Resources::RegisterTemplate({"Tiny", BuildTiny});
    Resources::RegisterTemplate({"VictoryCelebration", BuildVictoryCelebration});
    Resources::RegisterTemplate({"CanvasUnlock", BuildCanvasUnlock});
}
