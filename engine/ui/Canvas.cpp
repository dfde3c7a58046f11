/*
 * Places root canvases on the screen or in front of a camera, and draws their object trees. The
 * first canvas of a context registers two functions with the render pipeline: UpdateAll sizes and
 * lays out the roots, and GatherCanvases offers them as render items for one camera, or for the
 * overlay when the camera is null. Each item calls back into Draw, which walks the tree with
 * DrawTree. A nested canvas is not an item of its own; it is drawn as part of its root's tree.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Context.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {
namespace {
// Canvases join the render pipeline's frame through a source, registered once per context.
void GatherCanvases(const Camera* camera, std::vector<RenderItem>& out) {
    for (Canvas* c : Canvas::All()) {
        // With a null camera this picks the overlays, including camera-mode canvases whose camera
        // is unset or inactive, because EffectiveCamera() returns null for them.
        if (!c->isActiveAndEnabled() || !c->isRootCanvas() || c->EffectiveCamera() != camera) continue;
        RenderItem item;
        item.object = c;
        item.draw = [](void* o, DrawList& list) { static_cast<Canvas*>(o)->Draw(list); };
        item.order = c->sortingOrder();
        if (camera) {
            item.layer = SortingLayers::ValueOfId(c->sortingLayerID());
            item.z = c->transform()->position().z;
        } else {
            // Overlays have no depth to sort by. The creation number gives a stable order, which
            // the registry cannot, as removal shuffles it.
            item.seq = c->creationSequence();
        }
        out.push_back(item);
    }
}

struct CanvasState {
    std::vector<Canvas*> registry;
    std::uint64_t created = 0;
    // Runs when the state is first requested in a context, which the first Canvas constructor
    // does, so no separate setup call is needed.
    CanvasState() {
        RenderPipeline::AddSource({&Canvas::UpdateAll, &GatherCanvases});
        GraphicRaycaster::Install();
    }
};
CanvasState& CS() { return Context::Current().Get<CanvasState>(); }
std::vector<Canvas*>& Registry() { return CS().registry; }
}  // namespace

// The counter is raised before it is read, so numbers start at 1 and are not reused when a canvas
// is destroyed.
Canvas::Canvas() : creation_(++CS().created) {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Canvas::~Canvas() {
    auto& r = Registry();
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        // Removes in constant time by moving the last canvas into the gap and correcting its
        // index. With A, B, C registered, destroying A leaves C, B, and C's index becomes 0.
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

RectTransform* Canvas::rectTransform() const {
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) return rt;
    return gameObject()->AddComponent<RectTransform>();
}

Camera* Canvas::worldCamera() const { return camera_.get(); }
void Canvas::SetWorldCamera(Camera* c) { camera_.Reset(c); }
const std::string& Canvas::sortingLayerName() const { return SortingLayers::NameOf(layerId_); }
void Canvas::SetSortingLayerName(const std::string& name) { layerId_ = SortingLayers::IdOf(name); }

Camera* Canvas::EffectiveCamera() const {
    if (mode_ != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* c = camera_.get();
    // A disabled camera counts as none, so placement and gathering both treat the canvas as an
    // overlay.
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

bool Canvas::isRootCanvas() const {
    // Only enabled canvases above count; disabling an outer canvas makes the nested one a root.
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (auto* c = p->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

float CanvasScaler::ComputeScale(int w, int h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // The smaller ratio makes the whole reference area fit. A 2560x1080 window against 1920x1080
    // gives min(1.333, 1) = 1, so the canvas becomes 2560 units wide.
    if (expand) return std::min(float(w) / referenceResolution.x, float(h) / referenceResolution.y);
    // Blending in log space treats doubling and halving evenly. For 2560x1080 and a match of 0.5,
    // lw is 0.415 and lh is 0, giving 2^0.2075, about 1.155; an ordinary average would give 1.167.
    float lw = std::log2(float(w) / referenceResolution.x), lh = std::log2(float(h) / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

void Canvas::UpdateRoot() {
    const int w = Screen::width(), h = Screen::height();
    auto* scaler = gameObject()->GetComponent<CanvasScaler>();
    scaleFactor_ = scaler && scaler->enabled() ? scaler->ComputeScale(w, h) : 1;
    // The negated test also catches NaN. A window of zero width makes log2 return minus infinity,
    // and the blend can then become NaN, which must not reach the divisions below.
    if (!(scaleFactor_ > 0)) scaleFactor_ = 1;
    RectTransform* rt = rectTransform();
    rt->anchorMin_ = rt->anchorMax_ = {0.5f, 0.5f};
    rt->pivot_ = {0.5f, 0.5f};
    rt->sizeDelta_ = {float(w) / scaleFactor_, float(h) / scaleFactor_};
    rt->anchoredPosition_ = {0, 0};
    rt->parentRect_ = {};
    // An overlay uses one world unit per screen pixel, so its centre is half the window size.
    Vector3 pos{float(w) / 2, float(h) / 2, 0};
    float unit = scaleFactor_;   // world units per canvas unit
    if (Camera* cam = EffectiveCamera()) {
        Vector3 c = cam->transform()->position();
        pos = {c.x, c.y, c.z + planeDistance};
        // In camera mode pixels become world units: a scale factor of 1.5 at 100 pixels per unit
        // gives 0.015 world units per canvas unit.
        unit = scaleFactor_ / cam->pixelsPerUnit();
    }
    Transform* t = transform();
    Vector3 parentScale = t->parent() ? t->parent()->lossyScale() : Vector3{1, 1, 1};
    // A parent scale close to zero is treated as 1 to keep the division finite.
    auto safe = [](float v) { return std::fabs(v) > 1e-8f ? v : 1.0f; };
    // Cancels the parent's scale so the world scale equals unit. With a parent scale of 2 and a
    // unit of 1.5, the local scale is 0.75.
    Vector3 ls{unit / safe(parentScale.x), unit / safe(parentScale.y), 1};
    if (t->localScale() != ls) t->SetLocalScale(ls);
    if (t->position() != pos) t->SetPosition(pos);
    if (t->rotation() != Quaternion::identity()) t->SetRotation(Quaternion::identity());
    rt->placed_ = false;
}

void Canvas::UpdateAll() {
    for (Canvas* c : Registry()) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        // The root is sized before its layout group and children are updated, since they are
        // arranged inside its rectangle.
        c->UpdateRoot();
        RectTransform* rt = c->rectTransform();
        if (auto* layout = c->gameObject()->GetComponent<VerticalLayoutGroup>(); layout && layout->isActiveAndEnabled()) layout->Apply();
        for (Transform* ch : c->transform()->children())
            if (auto* crt = ch->gameObject()->GetComponent<RectTransform>(); crt && ch->gameObject()->activeInHierarchy()) crt->UpdateLayout();
        (void)rt;
    }
}

namespace {
// Draws an object's own graphics before its children, so children and later siblings land on top.
// Alpha is passed by value, so a group affects its own subtree and not its siblings.
void DrawTree(GameObject* g, DrawList& list, float alpha) {
    if (!g->activeInHierarchy()) return;
    float prevScale = list.preScale();
    Vector2 prevAbout = list.preScaleAbout();
    // This pass finishes before any graphic is drawn, so a group or button applies even when it is
    // listed after the graphic. Parent alpha 0.5 with a group alpha of 0.8 gives 0.4, or 0.8 if
    // the group ignores its parents.
    for (auto& c : g->components()) {
        if (auto* cg = dynamic_cast<CanvasGroup*>(c.get()); cg && cg->isActiveAndEnabled())
            alpha = cg->ignoreParentGroups ? cg->alpha() : alpha * cg->alpha();
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->isActiveAndEnabled() && b->wobbleScale() != 1) {
            // A pressed button squashes about its centre, children included.
            Vector3 corners[4];
            if (auto* rt = g->GetComponent<RectTransform>()) {
                rt->GetWorldCorners(corners);
                Vector2 centre = Vector2((corners[0] + corners[2]) * 0.5f);
                // Nested squashes share the outer centre; close enough for a brief wobble.
                if (prevScale == 1) list.SetPreScale(b->wobbleScale(), centre);
                else list.SetPreScale(prevScale * b->wobbleScale(), prevAbout);
            }
        }
    }
    if (alpha > 0) {
        for (auto& c : g->components())
            if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->isActiveAndEnabled()) {
                // Set again for each graphic so that a tint left by the previous Render does not
                // carry over.
                list.SetTint({1, 1, 1, alpha});
                gr->Render(list);
            }
        for (Transform* ch : g->transform()->children()) DrawTree(ch->gameObject(), list, alpha);
    }
    // Restores the caller's squash even if nothing was drawn; otherwise the next sibling would
    // inherit it.
    list.SetPreScale(prevScale, prevAbout);
}
}  // namespace

void Canvas::Draw(DrawList& list) {
    float alpha = 1;
    // Groups above a root canvas still count (a canvas under a faded persistent object).
    if (Transform* p = transform()->parent()) alpha = CanvasGroup::EffectiveAlpha(p->gameObject());
    DrawTree(gameObject(), list, alpha);
    // Leaves the list's tint white for whatever is drawn after this canvas.
    list.SetTint({1, 1, 1, 1});
}

}  // namespace engine
