#include "game/scenes/CharacterTemplates.h"

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Core.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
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
#include "game/scenes/SceneKit.h"

using namespace engine;
using namespace SceneKit;

namespace {

constexpr const char* kCheers[] = {"cheer_1", "cheer_2", "cheer_3"};
constexpr const char* kCelebrationSound = "confetti";

// =============================================================================================
// The guide: a baby pterosaur in an explorer's hat. The minigames move the root; every motion
// of the guide's own happens on the "Hop" child, the wings turn about their shoulders, and
// "Breath" breathes all the time so the guide never stands still.
// =============================================================================================

constexpr float kGuidePixelsPerUnit = 110;  // the 240 px tall drawing stands about 2.2 units
constexpr const char* kGuideShadow = "art/guide/tiny_shadow.svg";
constexpr const char* kGuideWing = "art/guide/tiny_wing.svg";
constexpr const char* kGuideBody = "art/guide/tiny_body.svg";
constexpr Vector2 kWingPivot{8 / 130.f, 1 - 30 / 100.f};  // the shoulder in the wing drawing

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

void BuildTiny(GameObject& root) {
    constexpr float ppu = kGuidePixelsPerUnit;
    constexpr int order = 40;  // above the scenery and the props of a minigame
    Transform* t = root.transform();

    SpriteObject("Shadow", t, Art(kGuideShadow, {ppu}), {0, 0.05f, 0}, order - 2);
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
    for (Transform* w : {wingR, wingL})
        SpriteObject("Art", w, Art(kGuideWing, {ppu, kWingPivot}), {0, 0, 0}, order - 1);
    SpriteObject("Body", breath, Art(kGuideBody, {ppu, {0.5f, 0}}), {0, 0, 0}, order);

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
// The victory celebration: a smiling star over turning rays, confetti from the top and a burst
// of twinkles, on a canvas in front of the main camera. A tap anywhere ends it early.
// =============================================================================================

constexpr int kCelebrationOrder = 500;  // in front of everything of a minigame
constexpr const char* kConfetti = "art/celebration/confetti.svg";
constexpr const char* kSparkle = "art/celebration/sparkle.svg";
constexpr const char* kStarArt = "art/celebration/star_badge.svg";
constexpr Vector2 kStarSize{520, 520};
constexpr float kStarPulse = 1.07f;
constexpr const char* kRaysArt = "art/celebration/rays";   // in quarters
constexpr Vector2 kRaysSize{1000, 1000};

ParticleSystem* Confetti(GameObject& effects, const char* name, Color color, Vector2 at, std::uint32_t seedShift) {
    GameObject* g = GameObject::Create(name, effects.transform());
    g->transform()->SetLocalPosition({at.x, at.y, 0});
    auto* p = g->AddComponent<ParticleSystem>();
    p->SetSprite(Art(kConfetti));
    p->SetSortingOrder(kCelebrationOrder + 5);
    p->settings = ParticleSettings{
        .duration = 1.0f + 0.1f * static_cast<float>(seedShift), .looping = true, .playOnAwake = true,
        .rate = 6, .burst = 5, .maxParticles = 60, .lifetime = 3.5f, .lifetimeJitter = 0.2f,
        .speed = 3.0f, .speedJitter = 0.5f, .directionDegrees = -90, .spreadDegrees = 70,
        .radius = 1.6f, .gravity = {0, -2.5f}, .size = 0.36f, .endSize = 0.3f, .spinDegrees = 320,
        .color = color, .endColor = {color.r, color.g, color.b, 0.6f}, .worldSpace = true};
    return p;
}

ParticleSystem* Twinkles(GameObject& effects) {
    GameObject* g = GameObject::Create("Twinkles", effects.transform());
    g->transform()->SetLocalPosition({0, 0.55f, 0});  // behind the star
    auto* p = g->AddComponent<ParticleSystem>();
    p->SetSprite(Art(kSparkle));
    p->SetSortingOrder(kCelebrationOrder + 4);
    p->settings = ParticleSettings{
        .duration = 1.2f, .looping = true, .playOnAwake = true, .rate = 10, .burst = 26,
        .maxParticles = 80, .lifetime = 1.2f, .lifetimeJitter = 0.3f, .speed = 6.5f, .speedJitter = 0.4f,
        .directionDegrees = 90, .spreadDegrees = 360, .radius = 1.7f, .gravity = {0, -3},
        .size = 0.55f, .endSize = 0.12f, .spinDegrees = 180,
        .color = Palette::UiYellow, .endColor = Palette::WithAlpha(Palette::UiYellow, 0), .worldSpace = true};
    return p;
}

void BuildVictoryCelebration(GameObject& root) {
    AddCanvas(root, kCelebrationOrder, RenderMode::ScreenSpaceCamera)->planeDistance = 5;
    auto* group = root.AddComponent<CanvasGroup>();

    // A soft wash that also takes the tap that skips the celebration.
    Image* wash = FullScreenColor("Wash", root, {1, 1, 1, 0.28f});
    auto* skip = wash->gameObject()->AddComponent<Button>();
    skip->wobble = false;

    GameObject* rays = Element("Rays", root, {0, 60}, kRaysSize);
    QuarteredPicture(*rays, kRaysArt, kRaysSize);
    Tweens::RotateLocal(rays->transform(), {0, 0, 360}, 14, {.ease = Ease::Linear, .loops = -1, .relative = true});

    GameObject* star = Element("Star", root, {0, 60}, kStarSize);
    star->AddComponent<PopOnEnable>();
    Image* face = Picture("Face", *star, kStarArt, {0, 0}, kStarSize, {0.5f, 0.5f}, true);
    Pulse(face->transform(), kStarPulse, 0.7f);

    // Particles live in the world, not on the canvas: they follow the camera from a child, in
    // world units of the 10-unit-tall view. Confetti falls from just above the top edge, in the
    // four UI colours.
    GameObject* effects = GameObject::Create("Effects", root.transform());
    effects->AddComponent<StayInView>();
    // Eight narrow columns, the colours taking turns, so they mix as they fall.
    const Color colours[] = {Palette::UiYellow, Palette::UiGreen, Palette::UiRed, Palette::UiBlue};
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

    // Waits hidden in the minigame until it is won: activating it shows the celebration.
    root.SetActive(false);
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
    GameObject* g = Element(name, parent, at, {250, 250});
    g->AddComponent<PopOnEnable>()->delay = 0.25f;
    Image* icon = Picture("Icon", *g, art, {0, 0}, {250, 250}, {0.5f, 0.5f}, true);
    Pulse(icon->transform(), 1.06f, 0.8f);
    auto* button = g->AddComponent<Button>();
    button->SetTargetGraphic(icon);
    return button;
}

constexpr const char* kCardPanel = "art/unlock/card_panel";   // four quarters: _tl.svg, ...
constexpr const char* kReplayArt = "art/unlock/button_replay.svg";
constexpr const char* kMuseumArt = "art/unlock/button_museum.svg";

void BuildCanvasUnlock(GameObject& root) {
    AddCanvas(root, kCardOrder);
    auto* card = root.AddComponent<CanvasUnlock>();
    card->_AudioSource = root.AddComponent<AudioSource>();

    // Dims the feeding scene and keeps its foods from being dragged under the card.
    FullScreenColor("Dim", root, Palette::WithAlpha(Palette::Outline, 0.45f));

    GameObject* panel = Element("Card", root, {0, 20}, {1000, 820});
    panel->AddComponent<PopOnEnable>();
    QuarteredPicture(*panel, kCardPanel, {1000, 820});
    // The picture's origin is where the dinosaur's shadow lies; its feet reach about 80 units
    // below it, so the origin sits high enough on the window's meadow that they stay inside the
    // frame, a little smaller than life so the tallest species (the long neck) keeps clear of its top.
    GameObject* window = Element("DinoImagePlaceholder", *panel, {0, 0}, {860, 460});
    window->GetComponent<RectTransform>()->SetPivot({0.5f, 0});
    window->transform()->SetLocalScale({0.88f, 0.88f, 1});
    card->DinoImagePlaceholder = window->transform();

    GameObject* label = Element("DinoName", *panel, {0, -292}, {920, 170});
    auto* name = label->AddComponent<Text>();
    name->SetFontSize(128);
    name->alignment = TextAnchor::MiddleCenter;
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    name->SetColor(Palette::Outline);
    name->raycastTarget = false;
    card->DinoName = name;

    Ref<CanvasUnlock> self(card);
    Button* again = IconButton(root, "PlayAgainButton", kReplayArt, {-690, 0});
    again->onClick.Add([self] { if (self) self->RestartGame(); });
    Button* museum = IconButton(root, "MuseumButton", kMuseumArt, {690, 0});
    museum->onClick.Add([self] { if (self) self->GoToMuseum(); });

    Image* veil = FullScreenColor("Veil", root, Palette::WithAlpha(Palette::Sky, 0));
    veil->raycastTarget = false;
    card->veil = veil;

    // Waits hidden in the feeding scene until the dinosaur has eaten.
    root.SetActive(false);
}

}  // namespace

std::vector<std::shared_ptr<engine::Sprite>> PrepareCharacterAssets() {
    for (const char* cheer : kCheers) Synth::Load(cheer);
    Synth::Load(kCelebrationSound);
    constexpr float ppu = kGuidePixelsPerUnit;
    std::vector<std::shared_ptr<Sprite>> art = {
        Art(kGuideShadow, {ppu}), Art(kGuideWing, {ppu, kWingPivot}), Art(kGuideBody, {ppu, {0.5f, 0}}),
        Art(kConfetti), Art(kSparkle),
        // The star pops in and pulses: made at its largest, it is not made again at each step.
        ArtShownOnCanvas(kStarArt, {.box = kStarSize, .grow = kStarPulse})};
    // The rays are shown larger than art is first made: made at that size here, the
    // celebration's first frame only draws them.
    for (const char* q : {"_tl.svg", "_tr.svg", "_bl.svg", "_br.svg"}) {
        art.push_back(ArtShownOnCanvas(std::string(kRaysArt) + q, {.box = kRaysSize / 2}));
    }
    return art;
}

std::vector<std::shared_ptr<engine::Texture>> PrepareUnlockCardAssets() {
    // Rasters only, at the scale the card's pictures ask for: sprites would send them to the
    // device in the frames before the scene shows, which the card, hidden until the meal is
    // over, does not need.
    const float scale = Sprite::RasterScaleFor(ArtSettings{}.pixelsPerUnit);
    std::vector<std::shared_ptr<Texture>> art = {TextureCache::Svg(kReplayArt, scale), TextureCache::Svg(kMuseumArt, scale)};
    for (const char* q : {"_tl.svg", "_tr.svg", "_bl.svg", "_br.svg"}) art.push_back(TextureCache::Svg(std::string(kCardPanel) + q, scale));
    return art;
}

void RegisterCharacterTemplates() {
    Tweens::Init();
    Resources::RegisterTemplate({"Tiny", BuildTiny});
    Resources::RegisterTemplate({"VictoryCelebration", BuildVictoryCelebration});
    Resources::RegisterTemplate({"CanvasUnlock", BuildCanvasUnlock});
}
