// The scene builders' kit: art, sprite objects, canvases, buttons, motions, the main camera and
// the scene-owned assets, so a builder says only what is in its scene.
//
// How to build a minigame's scene with it:
//   1. Prepare (worker thread): make the scene's art and sounds into a struct and hand it to a
//      PreparedAssets<T>; nothing else may hold them.
//        struct Assets { std::shared_ptr<engine::Sprite> sky; };
//        Assets MakeAssets() { return {.sky = Art("art/eat/sky.svg", {.pixelsPerUnit = 108})}; }
//        SceneKit::PreparedAssets<Assets> g_assets;
//        void Prepare() { g_assets.Prepare(MakeAssets); }
//   2. Build (main thread): take them back, let the scene hold them, then say what is there.
//        void Build(engine::Scene) {
//            const Assets& a = HoldForScene(g_assets.Take(MakeAssets));
//            StandAloneServices();  // or only the camera: MainCamera();
//            SpriteObject("Sky", nullptr, a.sky, {0, 0, 0}, kSkyOrder);
//            Button* play = MakeButton("Play", *MakeCanvas("UI", nullptr, 0), "art/shell/btn_play.svg", {0, 0}, {300, 300});
//            Breathe(play->transform(), 1.07f, 0.8f);
//        }
//   3. Register: BuildSettings::Register({index, name, Prepare, Build}) from RegisterGameScenes.
// Assets held this way go when the scene unloads (the texture cache is trimmed then), so no
// file-level cache keeps a scene's art for the whole run. Colours come from Palette.h.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/scenes/Palette.h"

namespace engine {
class AudioSource;
class Button;
class Camera;
class Image;
}  // namespace engine

namespace SceneKit {

// --- Art ---
struct ArtSettings {
    float pixelsPerUnit = 100;                // document pixels per world unit
    engine::Vector2 pivot{0.5f, 0.5f};        // 0..1 from the bottom left
    // Texture pixels per document pixel of the first raster, for art whose drawn size is known
    // (enlarged scenery, a picture in a canvas box); 0 rasterises for the screen's default.
    float rasterScale = 0;
};
// An SVG under content/ ("art/dig/sky.svg") as a sprite; shared while someone holds it.
std::shared_ptr<engine::Sprite> Art(const std::string& file, ArtSettings settings = {});
// Canvas art made at the raster it is drawn from: shown in a box of `box` canvas units
// (proportions kept: fitted inside it, or covering it with `cover`) and grown by its motions up
// to `grow` times. Prepare steps and builds that ask alike share one raster, made once.
struct CanvasBox {
    engine::Vector2 box{1920, 1080};
    float grow = 1;
    bool cover = false;
};
float CanvasRasterScale(const std::string& file, CanvasBox shown);   // texels per document pixel
std::shared_ptr<engine::Sprite> ArtShownOnCanvas(const std::string& file, CanvasBox shown);
// The box a picture covering a whole canvas fills on the current screen (main thread), and on a
// screen of the reference shape (any thread: prepare steps).
CanvasBox WholeCanvas();
CanvasBox WholeReferenceCanvas();

// Panels (a flat middle inside a rounded border) are drawn nine-sliced, from a raster of their
// borders only: a large panel then costs what its corners cost. The game's panels and their
// borders (document pixels) are listed in one table; PanelBorder is null for other art.
const engine::SpriteBorder* PanelBorder(const std::string& file);
// The sprite a scene draws `file` with: sliced for a panel, whole otherwise (prepare steps use
// it so they make the raster the scene will ask for).
std::shared_ptr<engine::Sprite> SceneArt(const std::string& file);
// While one lives, Art and SceneArt on this thread make their sprites on demand (no raster
// until asked for: Sprite::FromSvgFileOnDemand), e.g. around the building of a closed panel
// whose PanelPictures makes them when it opens.
class ArtOnDemand {
public:
    ArtOnDemand();
    ~ArtOnDemand();
    ArtOnDemand(const ArtOnDemand&) = delete;
    ArtOnDemand& operator=(const ArtOnDemand&) = delete;
    static bool active();   // one lives on this thread

private:
    bool outer_;
};

// --- World objects ---
// A sprite on the "Default" layer at a local position.
engine::GameObject* SpriteObject(const char* name, engine::Transform* parent, std::shared_ptr<engine::Sprite> sprite,
                                 engine::Vector3 at, int order);
// The reference view: 16:9, 10 units high. Every landscape screen shows all of it (a wider one
// more at the sides, a narrower one more above and below), so nothing inside it is ever cut.
inline constexpr float kReferenceWidth = 10.0f * 16 / 9;
inline constexpr float kReferenceHeight = 10.0f;
// The widest ("21:9" screens are 2560x1080) and tallest (4:3) landscape views: backgrounds and
// fields cover these.
inline constexpr float kWidestView = 10.0f * 64 / 27;
inline constexpr float kTallestView = kReferenceWidth * 3 / 4;
// A sprite of one flat colour, one world unit square (scale it to the size wanted).
std::shared_ptr<engine::Sprite> FlatSprite(engine::Color color);
struct CameraSettings {
    engine::Color background = Palette::Sky;
    bool raycaster = true;                    // touches reach the world's colliders
    bool listener = false;                    // the one audio listener of the game
};
// The orthographic main camera of the art guide's reference frame (half-height 5 units, never
// narrower than the reference view).
engine::Camera* MainCamera(engine::Transform* parent = nullptr, CameraSettings settings = {});
// A minigame loaded alone (tests, tools, a scene opened directly) finds no persistent root:
// this adds the notification hub, the analytics and a main camera where they are missing.
void StandAloneServices();

// --- Screen shapes (world objects) ---
// Scales a world picture, keeping its proportions, so it covers the main camera's whole view
// (a sky, a backdrop); it follows the screen when it changes.
class CoverView : public engine::Component {
public:
    engine::Vector2 artSize{1, 1};   // the picture's size in world units at scale 1
    void Apply();
protected:
    void OnEnable() override;
};
engine::GameObject* CoverViewSprite(const char* name, engine::Transform* parent, std::shared_ptr<engine::Sprite> sprite, int order);
// Keeps an object a fixed distance in from the left or right edge of the main camera's view
// inside the safe area (a guide, a backpack): on a wider screen it moves out with the edge.
class HoldToViewEdge : public engine::Component {
public:
    bool right = false;
    float inset = 2;                 // world units from the edge to the object's position
    void Apply();
protected:
    void OnEnable() override;
};
HoldToViewEdge* HoldToEdge(engine::GameObject& g, bool right, float inset);
// Spreads a scene's furniture across the view: each anchored object stands at a share of the
// visible half width (-1 the left edge, 1 the right) plus an offset, with the half width taken
// between the 4:3 and the widest view, so a room keeps its arrangement from 4:3 to 21:9. It
// follows the screen while it changes shape; only x is touched, and a later fit shifts an
// object by the change, so a vertical move in progress carries on.
class SpreadAcrossView : public engine::Component {
public:
    struct Anchor {
        engine::Ref<engine::Transform> t;
        float share = 0;
        float offset = 0;   // world units added
    };
    std::vector<Anchor> anchors;
    void Add(engine::Transform* t, float share, float offset) { anchors.push_back({t, share, offset}); }
    void Fit();             // now, for the current screen
    bool WantsLateUpdate() const override { return true; }

protected:
    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    float centre_ = 0, half_ = 0;  // what the anchors stand for; half_ 0 before the first fit
};
// Carries a picture drawn for 16:9 on past its top or bottom edge with a flat band of its edge
// colour (`depth` world units, as wide as the picture), so it reaches past the tallest view
// without being stretched; the band moves and scales with the picture.
engine::GameObject* EdgeBand(engine::GameObject& g, bool top, engine::Color color, float depth);
// The part of the world the child sees inside the safe area (world units).
engine::Rect VisibleWorld();

// --- UI (canvas units of the 1920x1080 reference screen) ---
// Makes `g` a canvas root with its scaler; the whole 1920x1080 reference always fits, so items
// anchored to the corners stay in the corners and everything else stays on screen.
engine::Canvas* AddCanvas(engine::GameObject& g, int order, engine::RenderMode mode = engine::RenderMode::ScreenSpaceOverlay);
engine::GameObject* MakeCanvas(const char* name, engine::Transform* parent, int order);
// Fills its parent.
void Stretch(engine::GameObject* g);
// A rectangle centred `at` from its anchor point in the parent (0..1; the centre by default).
engine::GameObject* Element(const char* name, engine::GameObject& parent, engine::Vector2 at, engine::Vector2 size,
                            engine::Vector2 anchor = {0.5f, 0.5f});
// A picture keeping its proportions; `hits` makes it take touches where it is drawn (its alpha):
// a press where nothing is drawn goes on to whatever is below, the world included.
engine::Image* AddPicture(engine::GameObject& g, const std::string& art, bool hits);
engine::Image* Picture(const char* name, engine::GameObject& parent, const std::string& art, engine::Vector2 at,
                       engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f}, bool hits = false);
// A panel of the table above, nine-sliced over its whole rectangle.
engine::Image* PanelPicture(const char* name, engine::GameObject& parent, const std::string& art, engine::Vector2 at,
                            engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f});
// A picture covering the whole parent keeping its proportions (its overflow is off screen), or
// a flat colour over the whole parent.
engine::Image* FullScreenPicture(const char* name, engine::GameObject& parent, const std::string& art, bool hits);
engine::Image* FullScreenColor(const char* name, engine::GameObject& parent, engine::Color color);
// A large picture drawn as four quarters (<art>_tl.svg, _tr, _bl, _br): the software renderer of
// the headless mode smears textured triangles that span most of the screen.
void QuarteredPicture(engine::GameObject& parent, const std::string& art, engine::Vector2 size);
// A button showing `art`, answering where it is drawn (the picture's alpha).
engine::Button* MakeButton(const char* name, engine::GameObject& parent, const std::string& art, engine::Vector2 at,
                           engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f});
// A round button: answers inside the circle of its picture only, never on its square's corners.
engine::Button* RoundButton(const char* name, engine::GameObject& parent, const std::string& art, engine::Vector2 at,
                            engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f});

// A small button's own answer to every tap, whatever the tap goes on to do (open a panel, ask
// for the parental gate, or nothing while a panel is already opening): a quick squash, and the
// menu's click unless the button plays a sound of its own. One squash at a time.
void AnswerTaps(engine::Button& button, bool withClick);

// --- Sound ---
engine::AudioSource* Sound(const char* name, engine::Transform* parent, const char* recipe);  // content/sounds/<recipe>.json

// --- Motions (nothing that can be touched sits still) ---
engine::Tween Breathe(engine::Transform* t, float to, float seconds);  // all axes to `to` and back, for ever
engine::Tween Pulse(engine::Transform* t, float to, float seconds);    // x and y only, for ever

// --- Scene-owned assets ---
// Every scene's prepared-assets slot, so that assets made for a scene that was never built can be
// let go (DiscardPreparedAssets).
class PreparedSlot {
public:
    PreparedSlot();
    virtual ~PreparedSlot();
    virtual void Discard() = 0;
    PreparedSlot(const PreparedSlot&) = delete;
    PreparedSlot& operator=(const PreparedSlot&) = delete;
};
// Lets go of every scene's prepared but unbuilt assets, e.g. a museum made ahead while the unlock
// card showed, when the child plays again instead (call with no prepare step running: see
// SceneManager::ForgetEarlyPrepares).
void DiscardPreparedAssets();

// Hands what a scene's prepare step made (worker thread) to its build step (main thread).
template <typename T>
class PreparedAssets : public PreparedSlot {
public:
    void Discard() override {
        std::shared_ptr<T> gone;
        std::lock_guard lock(mutex_);
        gone.swap(next_);
    }
    template <typename Make> void Prepare(Make make) {
        auto made = std::make_shared<T>(make());
        std::lock_guard lock(mutex_);
        next_ = std::move(made);
    }
    // The prepared assets, or freshly made ones when the build runs without its prepare step.
    template <typename Make> std::shared_ptr<T> Take(Make make) {
        {
            std::lock_guard lock(mutex_);
            if (next_) return std::exchange(next_, nullptr);
        }
        return std::make_shared<T>(make());
    }

private:
    std::mutex mutex_;
    std::shared_ptr<T> next_;
};
// Keeps `assets` for as long as the scene being built is loaded (on its "SceneAssets" object).
void HoldForSceneErased(std::shared_ptr<const void> assets);
template <typename T>
const T& HoldForScene(std::shared_ptr<T> assets) {
    const T& ref = *assets;
    HoldForSceneErased(std::shared_ptr<const void>(std::move(assets)));
    return ref;
}

}  // namespace SceneKit

// Holds a scene's assets; goes with the scene.
class SceneAssets : public engine::Component {
public:
    std::vector<std::shared_ptr<const void>> held;
};
