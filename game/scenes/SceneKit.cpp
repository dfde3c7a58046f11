/*
 * Turns art files, sizes and settings into the sprites, game objects, canvases and tweens that
 * scene builders ask for. Files become sprites through Art and SceneArt, which read one per-thread
 * flag to choose between rasterising now and on demand; the picture and button helpers stack on
 * Element and AddPicture, then adjust what those set. World objects are fitted to the camera's
 * view when enabled, and again as the screen changes. Assets made ahead wait in slots listed
 * behind one mutex, until a build takes them and parks them on a scene object or
 * DiscardPreparedAssets drops them.
 */
#include "game/scenes/SceneKit.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UI.h"
#include "game/analytics/FirebaseManager.h"
#include "game/shell/EventsManager.h"

using namespace engine;

namespace SceneKit {

namespace {
// Kept per thread so that a closed panel being built on the main thread does not turn a worker's
// prepare step to on-demand sprites.
thread_local bool t_onDemand = false;
}  // namespace

// The previous value is restored on destruction, so scopes can nest: leaving an inner one keeps
// the outer one active. They must end in reverse order on the thread that made them, as locals do.
ArtOnDemand::ArtOnDemand() : outer_(t_onDemand) { t_onDemand = true; }
ArtOnDemand::~ArtOnDemand() { t_onDemand = outer_; }
bool ArtOnDemand::active() { return t_onDemand; }

std::shared_ptr<Sprite> Art(const std::string& file, ArtSettings settings) {
    // The on-demand path passes no rasterScale, so a scale asked for inside an ArtOnDemand scope
    // has no effect here.
    if (t_onDemand) return Sprite::FromSvgFileOnDemand(file, nullptr, settings.pixelsPerUnit, settings.pivot);
    return Sprite::FromSvgFile(file, settings.pixelsPerUnit, settings.pivot, settings.rasterScale);
}

namespace {
struct Panel {
    const char* file;
    SpriteBorder border;   // past it the panel is flat along the edge
};
constexpr Panel kPanels[] = {
    {"art/parental/panel.svg", {128, 128, 128, 128}},
    {"art/parental/panel_wide.svg", {128, 128, 128, 128}},
    {"art/rate/panel.svg", {128, 128, 128, 128}},
    {"art/shell/settings_panel.svg", {144, 144, 144, 144}},
};
}  // namespace

// Matches the whole path exactly. The pointer leads into the constant table, so callers may keep
// it and must not free it.
const SpriteBorder* PanelBorder(const std::string& file) {
    for (const Panel& p : kPanels)
        if (file == p.file) return &p.border;
    return nullptr;
}

std::shared_ptr<Sprite> SceneArt(const std::string& file) {
    if (const SpriteBorder* b = PanelBorder(file))
        return t_onDemand ? Sprite::FromSvgFileOnDemand(file, b) : Sprite::FromSvgFileSliced(file, *b);
    return Art(file);
}

float CanvasRasterScale(const std::string& file, CanvasBox shown) {
    float dw = 0, dh = 0;
    // Written as !(x > 0) so that NaN is turned away along with zero and negatives. The 0 returned
    // is ArtSettings' own default, so Art then rasterises at the screen's default scale.
    if (!TextureCache::SvgSize(file, dw, dh) || !(dw > 0) || !(dh > 0)) return 0;
    // A canvas fits the 1920x1080 reference as the main camera fits its 10-unit view, so the
    // camera's pixels per unit give the canvas scale without reading the screen off the main thread.
    const float canvasScale = Sprite::screenPixelsPerUnit() * kReferenceHeight / 1080;
    // For a 1000x500 drawing in a 1920x1080 box the ratios are 1.92 and 2.16: covering takes 2.16
    // so no gap is left, fitting takes 1.92 so nothing sticks out. At 108 screen pixels per unit
    // canvasScale is 108 * 10 / 1080 = 1, leaving the ratio as the raster scale.
    const float fit = shown.cover ? std::max(shown.box.x / dw, shown.box.y / dh) : std::min(shown.box.x / dw, shown.box.y / dh);
    return canvasScale * shown.grow * fit;
}

std::shared_ptr<Sprite> ArtShownOnCanvas(const std::string& file, CanvasBox shown) {
    return Art(file, {.rasterScale = CanvasRasterScale(file, shown)});
}

CanvasBox WholeReferenceCanvas() { return {.box = {1920, 1080}, .cover = true}; }

CanvasBox WholeCanvas() {
    CanvasBox whole = WholeReferenceCanvas();
    const float w = float(Screen::width()), h = float(Screen::height());
    // Without a usable screen size the reference box stands in, which also keeps the divisions
    // below away from zero.
    if (!(w > 0) || !(h > 0)) return whole;
    // The canvas keeps the whole reference on screen and grows along the screen's longer side;
    // a screen of (nearly) the reference shape gives the reference box exactly, so a build asks
    // for the raster its prepare step made.
    constexpr float kShape = 1920.0f / 1080, kNear = 1.001f;
    // A 2560x1080 screen has shape 2.37, so the box widens to 1080 * 2560 / 1080 = 2560 by 1080. A
    // 1024x768 screen has shape 1.33, so it grows upwards to 1920 by 1920 * 768 / 1024 = 1440.
    if (w / h > kShape * kNear) whole.box.x = 1080 * w / h;
    else if (w / h < kShape / kNear) whole.box.y = 1920 * h / w;
    return whole;
}

GameObject* SpriteObject(const char* name, Transform* parent, std::shared_ptr<Sprite> sprite, Vector3 at, int order) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(at);
    auto* r = g->AddComponent<SpriteRenderer>();
    r->SetSprite(std::move(sprite));
    r->SetSortingOrder(order);
    return g;
}

std::shared_ptr<Sprite> FlatSprite(Color color) {
    auto tex = Texture::Create(4, 4, "flat", false);
    // Clamps a channel to 0..1 and rounds it to a byte: 0.5 becomes 127.5 + 0.5 = 128. Without the
    // clamp an overbright channel would spill into its neighbour when the four are packed as ARGB.
    const auto c = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    const std::uint32_t argb = c(color.a) << 24 | c(color.r) << 16 | c(color.g) << 8 | c(color.b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, argb);
    // Four pixels at four pixels per unit give the one-unit square that lets EdgeBand use a size
    // directly as a scale.
    return Sprite::Create(tex, 4);
}

Rect VisibleWorld() {
    Camera* cam = Camera::main();
    // With no camera or no screen size there is nothing to convert, so the answer is the reference
    // view centred on the origin, about -8.89..8.89 by -5..5.
    if (!cam || Screen::width() <= 0 || Screen::height() <= 0) return {-kReferenceWidth / 2, -kReferenceHeight / 2, kReferenceWidth, kReferenceHeight};
    const Rect safe = Screen::safeArea();
    const Vector3 lo = cam->ScreenToWorldPoint({safe.x, safe.y, 0});
    const Vector3 hi = cam->ScreenToWorldPoint({safe.x + safe.width, safe.y + safe.height, 0});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void CoverView::OnEnable() {
    Apply();
    subscriptions.Add(Screen::resized, [this](int, int) { Apply(); });
}

void CoverView::Apply() {
    Camera* cam = Camera::main();
    if (!cam || artSize.x <= 0 || artSize.y <= 0) return;
    const Rect view = cam->worldRect();
    // The larger ratio covers both axes. Art of 16x10 in a 20x10 view gives 1.25 and 1, so it is
    // scaled by 1.25 and overflows in height to 12.5. The view here is the camera's whole
    // rectangle, not the safe area, so the picture also lies behind a notch.
    const float s = std::max(view.width / artSize.x, view.height / artSize.y);
    transform()->SetLocalScale({s, s, 1});
}

GameObject* CoverViewSprite(const char* name, Transform* parent, std::shared_ptr<Sprite> sprite, int order) {
    // The size is read before the sprite is moved away on the next line. A null sprite counts as
    // 1x1, so artSize stays positive for Apply.
    const Vector2 size = sprite ? sprite->size() : Vector2{1, 1};
    GameObject* g = SpriteObject(name, parent, std::move(sprite), {0, 0, 0}, order);
    g->AddComponent<CoverView>()->artSize = size;
    return g;
}

void HoldToViewEdge::OnEnable() {
    Apply();
    subscriptions.Add(Screen::resized, [this](int, int) { Apply(); });
}

void HoldToViewEdge::Apply() {
    const Rect view = VisibleWorld();
    Vector3 p = transform()->position();
    // Only x changes, and in world space, so a parent's offset does not matter. With the right
    // edge at 8.89 and an inset of 2, the object stands at 6.89.
    p.x = right ? view.x + view.width - inset : view.x + inset;
    transform()->SetPosition(p);
}

HoldToViewEdge* HoldToEdge(GameObject& g, bool right, float inset) {
    auto* h = g.AddComponent<HoldToViewEdge>();
    h->right = right;
    h->inset = inset;
    // Applied again once both fields are set, so the position is right on return whatever values
    // OnEnable worked with.
    h->Apply();
    return h;
}

void SpreadAcrossView::Fit() {
    const Rect view = VisibleWorld();
    // The half width stays between 6.67 (4:3) and about 11.85 (21:9). Beyond those limits the
    // furniture stops closing up or spreading out.
    const float half = std::clamp(view.width / 2, kReferenceHeight * 4 / 3 / 2, kWidestView / 2);
    const float centre = view.x + view.width / 2;
    // Fit runs on each LateUpdate, so an unchanged view must cost almost nothing. The exact
    // comparison suffices because the same view yields the same floats, and the first fit always
    // passes since half is never 0.
    if (half == half_ && centre == centre_) return;
    for (const Anchor& a : anchors) {
        Transform* t = a.t.get();
        if (!t) continue;
        // When half grows from 8 to 10 around a fixed centre, an anchor with share 0.5 moves 1
        // unit right and one with share -1 moves 2 units left. half_ serves the whole list, so an
        // anchor added after a fit is shifted from where it stands rather than placed by its
        // share.
        Vector3 p = t->localPosition();
        // The first fit places; later ones shift by the change, keeping any move in progress.
        p.x = half_ == 0 ? centre + a.share * half + a.offset : p.x + (centre - centre_) + a.share * (half - half_);
        t->SetLocalPosition(p);
    }
    // Stored only after the loop, because each anchor's shift is measured against the old values.
    half_ = half;
    centre_ = centre;
}

GameObject* EdgeBand(GameObject& g, bool top, Color color, float depth) {
    auto* art = g.GetComponent<SpriteRenderer>();
    if (!art || !art->sprite()) return nullptr;
    const Sprite& sprite = *art->sprite();
    const Vector2 size = sprite.size(), pivot = sprite.pivot();
    // The edge is measured from the pivot, the picture's local origin. A picture 10 high with its
    // pivot in the middle has edges at 5 and -5; a top band of depth 2 is then centred at 5 + 1 -
    // 0.02 = 5.98.
    const float edge = top ? (1 - pivot.y) * size.y : -pivot.y * size.y;
    // Tucked a hair under the edge so no seam shows between the picture and its band.
    const float y = top ? edge + depth / 2 - 0.02f : edge - depth / 2 + 0.02f;
    GameObject* band = SpriteObject(top ? "BandTop" : "BandBottom", g.transform(), FlatSprite(color),
                                    {(0.5f - pivot.x) * size.x, y, 0}, art->sortingOrder());
    band->transform()->SetLocalScale({size.x, depth, 1});
    return band;
}

void AnswerTaps(Button& button, bool withClick) {
    Ref<Transform> t(button.transform());
    Ref<AudioSource> click(withClick ? Sound("TapClick", button.transform(), "click") : nullptr);
    // Shared rather than captured by value, so every copy of the handler sees the same running
    // tween, and the non-mutable lambda can still replace it.
    auto squash = std::make_shared<Tween>();
    button.onClick.Add([t, click, squash] {
        if (click) click->Play();
        if (t && !squash->active()) *squash = Tweens::PunchScale(t.get(), {.amount = {-0.15f, -0.15f, 0}, .vibrato = 4}, 0.3f, {.unscaled = true});
    });
}

Camera* MainCamera(Transform* parent, CameraSettings settings) {
    GameObject* cam = GameObject::Create("Main Camera", parent);
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    // The orthographic size is half the view's height, hence 5 for a view of 10 units. The minimum
    // width set next makes a narrower screen show more height instead of cutting the sides.
    camera->SetOrthographicSize(kReferenceHeight / 2);
    camera->SetMinimumWidth(kReferenceWidth);
    camera->SetBackgroundColor(settings.background);
    if (settings.raycaster) cam->AddComponent<Physics2DRaycaster>();
    if (settings.listener) cam->AddComponent<AudioListener>();
    return camera;
}

// Each service is made only when absent, so calling this under a persistent root that already has
// them adds nothing.
void StandAloneServices() {
    if (!EventsManager::Instance) GameObject::Create("EventsManager")->AddComponent<EventsManager>();
    if (!FirebaseManager::Instance) GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    if (!Camera::main()) MainCamera();
}

Canvas* AddCanvas(GameObject& g, int order, RenderMode mode) {
    g.GetOrAddComponent<RectTransform>();
    auto* canvas = g.AddComponent<Canvas>();
    canvas->SetRenderMode(mode);
    canvas->SetSortingOrder(order);
    g.AddComponent<CanvasScaler>()->expand = true;
    return canvas;
}

GameObject* MakeCanvas(const char* name, Transform* parent, int order) {
    GameObject* g = GameObject::Create(name, parent);
    AddCanvas(*g, order);
    return g;
}

void Stretch(GameObject* g) {
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    // With the anchors on opposite corners the size delta is added to the parent's size, so zero
    // means exactly the parent's rectangle, also after it changes.
    r->SetAnchors({0, 0}, {1, 1});
    r->SetSizeDelta({0, 0});
    r->SetAnchoredPosition({0, 0});
}

GameObject* Element(const char* name, GameObject& parent, Vector2 at, Vector2 size, Vector2 anchor) {
    GameObject* g = GameObject::Create(name, parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    // Both anchors share one point, so the size delta set below is the element's actual size. With
    // anchor {1, 1}, an `at` of {-40, -40} puts the centre 40 units in from the top right corner.
    r->SetAnchors(anchor, anchor);
    r->SetPivot({0.5f, 0.5f});
    r->SetAnchoredPosition(at);
    r->SetSizeDelta(size);
    return g;
}

Image* AddPicture(GameObject& g, const std::string& art, bool hits) {
    Image* img = g.AddComponent<Image>();
    // An empty name leaves the sprite unset, for callers such as PanelPicture and
    // FullScreenPicture that choose it by another route.
    if (!art.empty()) img->SetSprite(Art(art));
    img->preserveAspect = true;
    img->raycastTarget = hits;
    img->hitShape = HitShape::Alpha;
    return img;
}

Image* Picture(const char* name, GameObject& parent, const std::string& art, Vector2 at, Vector2 size, Vector2 anchor,
               bool hits) {
    return AddPicture(*Element(name, parent, at, size, anchor), art, hits);
}

Image* PanelPicture(const char* name, GameObject& parent, const std::string& art, Vector2 at, Vector2 size, Vector2 anchor) {
    Image* img = AddPicture(*Element(name, parent, at, size, anchor), "", false);
    img->SetSprite(SceneArt(art));
    img->type = ImageType::Sliced;
    return img;
}

Image* FullScreenPicture(const char* name, GameObject& parent, const std::string& art, bool hits) {
    GameObject* g = GameObject::Create(name, parent.transform());
    Stretch(g);
    Image* img = AddPicture(*g, "", hits);
    // WholeCanvas reads the live screen, which ties this function to the main thread.
    if (!art.empty()) img->SetSprite(ArtShownOnCanvas(art, WholeCanvas()));
    img->coverAspect = true;
    if (hits) img->hitShape = HitShape::Rectangle;  // a background that takes touches takes them all
    return img;
}

Image* FullScreenColor(const char* name, GameObject& parent, Color color) {
    GameObject* g = GameObject::Create(name, parent.transform());
    Stretch(g);
    auto* image = g->AddComponent<Image>();
    image->SetColor(color);
    return image;
}

void QuarteredPicture(GameObject& parent, const std::string& art, Vector2 size) {
    // For a size of 1600x900 each quarter is 800x450 and the top left one is centred at (-400,
    // 225), so the four meet at the parent's centre. The short names serve both as object names
    // and as file suffixes.
    const Vector2 q{size.x / 2, size.y / 2};
    const std::pair<const char*, Vector2> parts[] = {
        {"tl", {-q.x / 2, q.y / 2}}, {"tr", {q.x / 2, q.y / 2}}, {"bl", {-q.x / 2, -q.y / 2}}, {"br", {q.x / 2, -q.y / 2}}};
    for (const auto& [name, at] : parts) Picture(name, parent, art + "_" + name + ".svg", at, q);
}

Button* MakeButton(const char* name, GameObject& parent, const std::string& art, Vector2 at, Vector2 size, Vector2 anchor) {
    GameObject* g = Element(name, parent, at, size, anchor);
    AddPicture(*g, art, true);
    return g->AddComponent<Button>();
}

Button* RoundButton(const char* name, GameObject& parent, const std::string& art, Vector2 at, Vector2 size, Vector2 anchor) {
    Button* b = MakeButton(name, parent, art, at, size, anchor);
    // Replaces the alpha test that AddPicture set, so it has to follow MakeButton.
    b->GetComponent<Image>()->hitShape = HitShape::Circle;
    return b;
}

AudioSource* Sound(const char* name, Transform* parent, const char* recipe) {
    AudioSource* s = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    s->clip = Synth::Load(recipe);
    return s;
}

Tween Breathe(Transform* t, float to, float seconds) {
    return Tweens::Scale(t, to, seconds, {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
}

Tween Pulse(Transform* t, float to, float seconds) {
    return Tweens::Scale(t, Vector3{to, to, 1}, seconds, {.ease = Ease::InOutSine, .loops = -1, .loopMode = LoopMode::Yoyo});
}

namespace {
// The slots are globals of the scene files; the list outlives them all (never destroyed).
struct PreparedSlots {
    std::mutex mutex;
    std::vector<PreparedSlot*> slots;
};
PreparedSlots& Slots() {
    // Created on first call, so a slot that is a global in another file can register whatever
    // order the files' globals are initialised in.
    static auto* slots = new PreparedSlots;
    return *slots;
}
}  // namespace

// A slot joins the list before its derived part exists and leaves after that part is destroyed.
// DiscardPreparedAssets calls the derived Discard, so it must not run while a slot is being made
// or destroyed.
PreparedSlot::PreparedSlot() {
    std::lock_guard lock(Slots().mutex);
    Slots().slots.push_back(this);
}

PreparedSlot::~PreparedSlot() {
    std::lock_guard lock(Slots().mutex);
    std::erase(Slots().slots, this);
}

void DiscardPreparedAssets() {
    std::lock_guard lock(Slots().mutex);
    // The list's mutex is held while each Discard takes its slot's own, so the order is list
    // first, then slot. A Discard, or the destructor of an asset it releases, must not create or
    // destroy a PreparedSlot: this mutex is not recursive.
    for (PreparedSlot* slot : Slots().slots) slot->Discard();
}

// The type is erased so that one component can hold any scene's struct; the shared pointer still
// destroys it as its real type. The reference HoldForScene returns is valid as long as this object
// keeps its entry.
void HoldForSceneErased(std::shared_ptr<const void> assets) {
    GameObject* g = GameObject::Create("SceneAssets");
    g->AddComponent<SceneAssets>()->held.push_back(std::move(assets));
}

}  // namespace SceneKit
