/*
 * Runs one colouring from the intro to the handover. StartGame resets the state, builds the puppet
 * from the species' template and starts the intro, whose last step selects the first button. Hub
 * events then drive it: ColorSelected stores currentColor, ApplyColor paints with it and collects
 * areas in areasSelected, and enough of them make GameDone show the finish button. EndAnimation
 * locks painting through endAnimation and starts EndRoutine, which passes the dinosaur to MainGame
 * and opens the Celebration. When that closes, CelebrationClosed asks MainGame for the next scene
 * or, without one, renews the overlay and calls StartGame again.
 */
#include "game/color/ColorGame.h"
#include "game/characters/OneShotOverlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/input/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/characters/Dinosaur.h"
#include "game/characters/Tiny.h"
#include "game/color/ColorArea.h"
#include "game/color/ColorButton.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MinigameEvents.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {

// Intro timing: the guide's part ends at 2.7 and is followed by a second of nothing.
constexpr float kCloudsStart = 3.7f;
// Start of cloud i within the clouds: each starts when the one before it ends (0.5 + 0.2 i long).
float CloudStart(int i) {
    // Closed form of adding up the lengths before cloud i: cloud 2 starts at 0.5 * 2 + 0.1 * 2 * 1
    // = 1.2, which is 0.5 + 0.7. PlayIntro writes the lengths out again, so a change to them must
    // be made in both places.
    const float f = static_cast<float>(i);
    return 0.5f * f + 0.1f * f * (f - 1);
}

// With From::Value the number given to the tween is the start and the object's own value the end,
// so a scale of zero pops up to the size it had. From::Offset starts that far away from the
// object's own place instead: -6 begins six units below it.
constexpr TweenSettings kPopIn{.ease = Ease::OutBack, .from = From::Value};
constexpr TweenSettings kRiseIn{.ease = Ease::OutBack, .from = From::Offset};

}  // namespace

// --- Lifecycle ---

void ColorGame::Awake() { RegisterLatest(Instance, this); }

void ColorGame::Start() { StartGame(); }

void ColorGame::OnEnable() {
    EventsManager::Listen(subscriptions, &EventsManager::ColorSelected, [this](int i) { ColorSelected(i); });
    EventsManager::Listen(subscriptions, &EventsManager::AreaSelected, [this](int a) { ApplyColor(a); });
    EventsManager::Listen(subscriptions, &EventsManager::CelebrationClosed, [this] { CelebrationClosed(); });
}

// --- Colouring ---

void ColorGame::HideUnderBurst(bool hide) {
    // Turns on again just what the last hide turned off. With an empty list this does nothing, so
    // StartGame can call it on the very first start too.
    if (!hide) {
        for (const Ref<Renderer>& r : hiddenUnderBurst_)
            if (Renderer* renderer = r.get()) renderer->SetEnabled(true);
        hiddenUnderBurst_.clear();
        return;
    }
    // A filled list means the hiding is already in force. Without a burst, a camera or a positive
    // radius the cover cannot be worked out, and everything stays drawn.
    Transform* burst = dinoDoneBackground.get();
    Camera* cam = Camera::main();
    if (!burst || !cam || !(burstRadius > 0) || !hiddenUnderBurst_.empty()) return;
    // Only when its disc reaches past every corner of the view, with a pixel or so to spare.
    const Rect view = cam->worldRect();
    const Vector3 c = burst->position();
    // At scale 15 a burstRadius of 1 gives a reach of 14.95 units. The absolute value keeps the
    // reach right for a burst mirrored by a negative scale.
    const float reach = burstRadius * std::fabs(burst->lossyScale().x) - 0.05f;
    for (Vector2 corner : {Vector2{view.xMin(), view.yMin()}, Vector2{view.xMax(), view.yMin()},
                           Vector2{view.xMin(), view.yMax()}, Vector2{view.xMax(), view.yMax()}})
        if (Vector2::Distance(corner, {c.x, c.y}) > reach) return;
    for (const Ref<Transform>& t : underBurst)
        if (Transform* under = t.get())
            for (Renderer* r : under->gameObject()->GetComponentsInChildren<Renderer>())
                if (r->enabled()) {
                    // Only renderers found enabled are recorded, so one that was already off for
                    // another reason stays off when the burst goes.
                    r->SetEnabled(false);
                    hiddenUnderBurst_.push_back(Ref<Renderer>(r));
                }
}

// Serves the first start and every new colouring alike, so whatever the previous round left behind
// has to be undone here. The puppet must exist before PlayIntro runs, because its pop is put into
// the sequence there.
void ColorGame::StartGame() {
    Tweens::Init();
    if (Transform* t = doneButton.get()) t->gameObject()->SetActive(false);
    if (Transform* t = Selector.get()) t->gameObject()->SetActive(false);
    endAnimation = false;
    if (Transform* t = dinoDoneBackground.get()) t->SetLocalScale({0, 0, 0});
    HideUnderBurst(false);
    areasSelected = {};
    gameDone = false;

    // A new colouring in the same scene finds the guide where the first one found it.
    if (Tiny* tiny = _Tiny.get()) {
        if (!guideHomeKnown_) {
            guideHome_ = tiny->transform()->position();
            guideHomeKnown_ = true;
        } else {
            // CelebrationClosed has just given the guide a delayed move downwards. Left running,
            // it would carry the guide away again after it has been put back.
            Tweens::KillTweensOf(tiny->transform());
            tiny->transform()->SetPosition(guideHome_);
        }
    }

    FirebaseStartMiniGame();

    // A dinosaur handed to MainGame has left the placeholder by now and survives this; one
    // coloured without a MainGame is still a child here and goes.
    if (Transform* placeholder = _dinoPlaceholder.get())
        for (Transform* child : placeholder->children()) Destroy(child->gameObject());
    if (MainGame* game = MainGame::Instance.get()) {
        if (game->_dinoData)
            DinoData = game->_dinoData;
        else
            Log::Warning("ColorGame: MainGame has no species; colouring the scene's own");
    }
    // Cleared first, so that a missing species or template leaves no link to the old puppet. The
    // rest of the game checks for null and goes on without a dinosaur.
    _dinosaur = nullptr;
    const Template* prefab = DinoData ? DinoData->DinoPrefab.get() : nullptr;
    if (!DinoData)
        Log::Error("ColorGame: no species to colour — set DinoData in the scene or start through MainGame");
    else if (!prefab)
        Log::Error("ColorGame: species '" + DinoData->Name + "' has no DinoPrefab template — check its file in content/species");
    if (prefab) {
        GameObject* copy = GameObject::Instantiate(*prefab, _dinoPlaceholder.get());
        _dinosaur = copy ? copy->GetComponent<Dinosaur>() : nullptr;
        if (copy && !_dinosaur) Log::Error("ColorGame: the DinoPrefab of '" + DinoData->Name + "' has no Dinosaur component");
    }
    if (Dinosaur* dino = _dinosaur.get()) {
        // DinoData cannot be null here: _dinosaur is only filled from a template that came out of
        // it.
        dino->InitForColorGame(DinoData->Roar);
        // The puppet's touch areas take their handler here; named for scripts ("Area0", ...).
        if (Transform* areas = dino->_ColorAreas.get()) {
            int i = 0;
            for (Transform* area : areas->children()) {
                area->gameObject()->SetName("Area" + std::to_string(i++));
                area->gameObject()->GetOrAddComponent<ColorArea>();
            }
        }
    }
    PlayIntro();
}

// Without a source or a clip nothing plays and SoundPlayed is not raised either, so its listeners
// hear only of sounds that were really started.
void ColorGame::PlayOnce(float pitch, const std::shared_ptr<AudioClip>& clip) {
    AudioSource* a = _AudioSource.get();
    if (!a || !clip) return;
    a->SetPitch(pitch);
    a->PlayOneShot(clip);
    SoundPlayed.Raise(pitch, clip.get());
}

// Builds the whole intro as one sequence with times counted from its start. The callbacks run
// seconds later, when the scene may be gone, so they hold a Ref and test it instead of using this.
void ColorGame::PlayIntro() {
    Ref<ColorGame> self(this);
    Sequence seq = Tweens::NewSequence();

    seq.CallAt(2.0f, [self] {
        if (self && self->_Tiny) self->_Tiny->In();
    });
    // Ends at 2.2 + 0.5 = 2.7, the moment kCloudsStart is reckoned from; a longer rise needs a
    // later kCloudsStart.
    if (Tiny* tiny = _Tiny.get()) seq.At(2.2f, Tweens::MoveLocalY(tiny->transform(), -6, 0.5f, kRiseIn));

    // The clouds, one after the other, each pop a little higher.
    std::vector<Transform*> clouds = bigCloud ? bigCloud->children() : std::vector<Transform*>{};
    const int m = static_cast<int>(clouds.size());
    for (int i = 0; i < m; ++i) {
        const float at = kCloudsStart + CloudStart(i);
        seq.At(at, Tweens::Scale(clouds[static_cast<std::size_t>(i)], Vector3{0, 0, 0}, 0.5f + 0.2f * static_cast<float>(i), kPopIn));
        seq.CallAt(at, [self, i] {
            if (self) self->PlayOnce(0.8f + 0.4f * static_cast<float>(i), self->_buttonPop);
        });
    }
    // The dinosaur starts 0.2 after the last cloud does, not after it ends. With three clouds that
    // is 3.7 + 1.2 + 0.2 = 5.1.
    const float dinoAt = m > 0 ? kCloudsStart + CloudStart(m - 1) + 0.2f : kCloudsStart + 0.2f;
    if (Dinosaur* dino = _dinosaur.get()) seq.At(dinoAt, Tweens::Scale(dino->transform(), Vector3{0, 0, 0}, 0.8f, kPopIn));
    seq.CallAt(dinoAt, [self] {
        if (self) self->PlayOnce(2.0f, self->_buttonPop);
    });

    // The larger of the last cloud's length and 1.0, which is the dinosaur's 0.2 wait plus its 0.8
    // pop, so the stand waits for both. With three clouds: 1.2 + max(0.9, 1.0) = 2.2, and the
    // stand rises at 3.7 + 2.2 + 0.2 = 6.1.
    const float cloudsLength = m > 0 ? CloudStart(m - 1) + std::max(0.5f + 0.2f * static_cast<float>(m - 1), 1.0f) : 1.0f;
    const float b0 = kCloudsStart + cloudsLength + 0.2f;
    if (Transform* base = _base.get()) seq.At(b0, Tweens::MoveLocalY(base, -6, 0.5f, kRiseIn));
    seq.CallAt(b0, [self] {
        if (self) self->PlayOnce(0.7f, self->_swordSwing);
    });

    // The palette pops in from the left; every third button pops audibly, each higher.
    std::vector<Transform*> buttons = colorsParent ? colorsParent->children() : std::vector<Transform*>{};
    const int k = static_cast<int>(buttons.size());
    for (int i = 0; i < k; ++i) {
        Transform* b = buttons[static_cast<std::size_t>(i)];
        // Buttons start 0.02 apart but take 0.5 each, so they overlap into a wave. The first one
        // starts as the stand finishes rising.
        const float at = b0 + 0.5f + 0.02f * static_cast<float>(i);
        seq.At(at, Tweens::Scale(b, Vector3{0, 0, 0}, 0.5f, kPopIn));
        if (i % 3 == 0)
            seq.CallAt(at, [self, i] {
                // Buttons 0, 3 and 6 sound at 0.7, 0.91 and 1.12.
                if (self) self->PlayOnce(0.7f + 0.07f * static_cast<float>(i), self->_buttonPop);
            });
        Ref<Transform> button(b);
        // Comes when the button's own pop ends, so a button whose collider starts out disabled
        // takes no touches while it grows.
        seq.CallAt(at + 0.5f, [button] {
            if (button)
                if (auto* c = button->GetComponent<Collider2D>()) c->SetEnabled(true);
        });
    }
    // The end of the last button's pop. Ten buttons give b0 + 0.5 + 0.18 + 0.5 = b0 + 1.18; an
    // empty palette goes on as soon as the stand is up.
    const float b1 = k >= 1 ? b0 + 0.5f + 0.02f * static_cast<float>(k - 1) + 0.5f : b0 + 0.5f;
    seq.CallAt(b1, [self] {
        ColorGame* g = self.get();
        if (!g) return;
        Transform* selector = g->Selector.get();
        if (selector) selector->gameObject()->SetActive(true);
        if (Transform* parent = g->colorsParent.get(); parent && parent->childCount() > 0) {
            // The first child is colour index 0, which paints but does not count in ApplyColor, so
            // another colour must be chosen before the finish button can appear.
            if (auto* first = parent->GetChild(0)->GetComponent<ColorButton>()) first->SelectColor();
        } else {
            Log::Warning("ColorGame: the palette has no buttons; nothing to select");
        }
        if (selector) Tweens::Scale(selector, Vector3{0, 0, 0}, 0.2f, {.ease = Ease::OutQuad, .from = From::Value});
        g->PlayOnce(2.0f, g->_buttonPop);
        if (MainGame* game = MainGame::Instance.get()) game->UnloadPreviousScene();
    });
}

// A touch on an area brings only the area's index, so this field is what joins the two events:
// painting uses whatever was selected last.
void ColorGame::ColorSelected(int colorIndex) { currentColor = colorIndex; }

// Paints on every touch until the end begins, but counts an area only once. With colour 3, touches
// on areas 2, 2, 5 and 1 leave 2, 5, 1 in the list, and the fourth touch calls GameDone.
void ColorGame::ApplyColor(int areaSelected) {
    if (endAnimation) return;
    PlayOnce(PaintPitch(currentColor), _PaintClip);
    // The negative test has to come first: cast to size_t, -1 would turn into a huge index.
    if (currentColor < 0 || static_cast<std::size_t>(currentColor) >= colors.size()) {
        Log::Warning("ColorGame: colour " + std::to_string(currentColor) + " is not in the palette's colours — give every button a colour");
        return;
    }
    const Color color = colors[static_cast<std::size_t>(currentColor)];
    if (Dinosaur* dino = _dinosaur.get()) {
        dino->PaintArea(areaSelected, color);
        Splash(areaSelected, color);
    }
    // Painting a counted area over with colour 0 does not take it off the list, so progress never
    // goes back within a colouring.
    if (currentColor == 0 || std::find(areasSelected.begin(), areasSelected.end(), areaSelected) != areasSelected.end()) return;
    areasSelected.push_back(areaSelected);
    if (areasSelected.size() >= 3) GameDone();
}

// Paint drops fly off the area and the dinosaur gives a little squash, so a touch feels wet.
void ColorGame::Splash(int area, Color color) {
    Dinosaur* dino = _dinosaur.get();
    Transform* areas = dino ? dino->_ColorAreas.get() : nullptr;
    if (!areas || area < 0 || area >= areas->childCount()) return;
    // The bounds start inside out, so the first collider replaces them whole and later ones only
    // widen them. Two boxes spanning 0..2 and 1..5 in x give 0..5, and the drops start at 2.5.
    Vector3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
    bool any = false;
    for (Collider2D* c : areas->GetChild(area)->gameObject()->GetComponentsInChildren<Collider2D>()) {
        const Bounds b = c->bounds();
        lo = {std::min(lo.x, b.min().x), std::min(lo.y, b.min().y), 0};
        hi = {std::max(hi.x, b.max().x), std::max(hi.y, b.max().y), 0};
        any = true;
    }
    // Without a collider the inverted bounds would average to zero and the drops would fly from
    // the world's origin, hence the test of any.
    if (ParticleSystem* drops = paintSplash.get(); drops && any) {
        drops->transform()->SetPosition({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0});
        drops->settings.color = color;
        // Same colour with alpha 0, so the drops fade out without shifting in hue.
        drops->settings.endColor = {color.r, color.g, color.b, 0};
        drops->Emit(16);
    }
    // A touch while another tween holds the dinosaur, such as the previous squash, adds none, so
    // quick touches do not pile their scalings up.
    if (!Tweens::IsTweening(dino->transform()))
        Tweens::PunchScale(dino->transform(), {.amount = {0.06f, -0.05f, 0}, .vibrato = 3, .elasticity = 0.5f}, 0.3f);
}

void ColorGame::GameDone() {
    if (gameDone) return;
    // Set before the button is looked up, so a missing button is logged once and not again for
    // each further area.
    gameDone = true;
    Transform* button = doneButton.get();
    if (!button) {
        Log::Error("ColorGame: doneButton is not set — the colouring cannot be finished");
        return;
    }
    button->gameObject()->SetActive(true);
    button->SetLocalScale({0, 0, 0});
    Tweens::Scale(button, Vector3{1, 1, 0}, 0.5f, {.ease = Ease::OutBounce});
}

// --- End ---

void ColorGame::EndAnimation() {
    // The end runs once per colouring: a second touch on the shrinking finish button would
    // otherwise send the guide down twice and hand the dinosaur over twice.
    if (endAnimation) return;
    endAnimation = true;
    EndRoutine(Ref<ColorGame>(this));
}

// Static, with the Ref copied into the routine, because the component may be destroyed during the
// wait. No raw pointer taken before the wait may be used after it; g is fetched anew.
Task ColorGame::EndRoutine(Ref<ColorGame> self) {
    ColorGame* g = self.get();
    if (!g) co_return;
    Tiny* tiny = g->_Tiny.get();
    if (tiny)
        if (auto* r = tiny->gameObject()->GetComponentInChildren<Renderer>()) {
            r->SetSortingLayerName("DinoCloud");
            r->SetSortingOrder(2);
        }
    Dinosaur* dino = g->_dinosaur.get();
    if (Transform* burst = g->dinoDoneBackground.get()) {
        // The burst has to be placed before it grows: HideUnderBurst measures its cover from this
        // position once the growth ends.
        if (dino) burst->SetPosition(dino->transform()->position());
        constexpr float kBurstGrowth = 15;
        // Its largest raster is asked for once, now: left to the growth, each step of it would
        // ask for a raster a little larger than the last (dozens, each made and uploaded).
        if (auto* r = burst->gameObject()->GetComponentInChildren<SpriteRenderer>(); r && r->sprite())
            r->sprite()->RequestScreenScale(Sprite::screenPixelsPerUnit() * kBurstGrowth);
        // The growth takes a second, and a new colouring may have begun by then. StartGame clears
        // endAnimation, so the test keeps a late finish from hiding the new scenery.
        Ref<ColorGame> grown(g);
        Tweens::Scale(burst, kBurstGrowth, 1.0f, {.ease = Ease::OutQuad}).OnFinish([grown] {
            if (ColorGame* game = grown.get(); game && game->endAnimation) game->HideUnderBurst(true);
        });
    }
    if (tiny) Tweens::MoveY(tiny->transform(), -1.8f, 2.0f, {.ease = Ease::OutQuad, .relative = true});
    if (dino) {
        // The puppet's origin is between its feet: it is the middle of its drawing (where the
        // outline sits) that goes to the middle of the view, so the whole dinosaur shows.
        const Vector3 from = dino->transform()->position();
        // Shifts the origin by the distance from the outline to the view's centre. With feet at y
        // -3, outline at -1 and centre at 0, the target is -3 + 0 + 1 = -2, which brings the
        // outline to 0. Without a camera the dinosaur stays where it is.
        Vector3 to = from;
        if (Camera* cam = Camera::main()) {
            const Vector3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, 0});
            const Vector3 middle = dino->_Outline ? dino->_Outline->transform()->position() : from;
            to = {from.x + centre.x - middle.x, from.y + centre.y - middle.y, from.z};
        }
        Tweens::Move(dino->transform(), to, 2.0f, {.ease = Ease::OutQuad});
        dino->MakeDinoAlive(1);
    }

    co_await Delay(std::chrono::milliseconds(1000));
    g = self.get();
    if (!g) co_return;  // the scene went while the dinosaur was coming alive

    // The dinosaur's move lasts two seconds and the wait one, so it is normally still on its way
    // when it changes parent.
    if (MainGame* game = MainGame::Instance.get()) {
        if (Dinosaur* painted = g->_dinosaur.get()) {
            game->_dinoPainted = painted->gameObject();
            painted->transform()->SetParent(game->transform(), true);
        } else {
            Log::Warning("ColorGame: no painted dinosaur to hand to MainGame");
        }
    }
    if (GameObject* c = g->Celebration.get()) {
        c->SetActive(true);
        g->celebrationUsed_ = true;
    } else {
        Log::Warning("ColorGame: no Celebration in the scene; the colouring ends without one");
    }
}

void ColorGame::CelebrationClosed() {
    // Must come before StartGame, which sets the start time anew and would make the reported stay
    // zero.
    FirebaseDoneMiniGame();
    if (Tiny* tiny = _Tiny.get())
        Tweens::MoveLocalY(tiny->transform(), -6, 0.5f, {.ease = Ease::InBack, .delay = 0.5f, .relative = true});
    if (MainGame* game = MainGame::Instance.get()) {
        game->NextScene();
    } else {
        RenewCelebration();
        StartGame();
    }
}

void ColorGame::RenewCelebration() {
    RenewOneShotOverlay(celebrationTemplate, Celebration, celebrationUsed_);
}

// --- Analytics ---

std::string ColorGame::DinoName() const { return MinigameEvents::PlayedDinoName(DinoData); }

void ColorGame::FirebaseStartMiniGame() {
    // Taken before the intro is built, so the intro counts towards the reported time.
    _timeAtStartMiniGame = Time::time();
    MinigameEvents::LogPlay("color", DinoName());
}

void ColorGame::FirebaseDoneMiniGame() {
    MinigameEvents::LogLeave("color", DinoName(), static_cast<double>(Time::time() - _timeAtStartMiniGame));
}
