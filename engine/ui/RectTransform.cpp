/*
 * Works out UI rectangles from anchors, pivot and size, and keeps anchoredPosition_ and the
 * Transform's local position in step. Place writes the local position and remembers it in
 * applied_; Adopt later treats any difference from applied_ as a move made through the Transform
 * and adds it to anchoredPosition_. Sizes are not cached: rect() asks the parent's rectangle, and
 * so on up the tree.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

namespace {
RectTransform* ParentRT(const Component* c) {
    Transform* p = c->transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}
bool IsRootCanvasRT(const Component* c) {
    Canvas* canvas = c->gameObject()->GetComponent<Canvas>();
    return canvas && canvas->isRootCanvas();
}
}  // namespace

// Changing anchors or pivot keeps anchoredPosition_ and sizeDelta_, so the rectangle itself moves
// or resizes.
void RectTransform::SetAnchorMin(Vector2 v) { Adopt(); anchorMin_ = v; Place(ParentRect()); }
void RectTransform::SetAnchorMax(Vector2 v) { Adopt(); anchorMax_ = v; Place(ParentRect()); }
void RectTransform::SetAnchors(Vector2 mn, Vector2 mx) { Adopt(); anchorMin_ = mn; anchorMax_ = mx; Place(ParentRect()); }
void RectTransform::SetPivot(Vector2 v) { Adopt(); pivot_ = v; Place(ParentRect()); }
void RectTransform::SetSizeDelta(Vector2 s) { Adopt(); sizeDelta_ = s; Place(ParentRect()); }

void RectTransform::SetSize(Vector2 size) {
    Rect p = ParentRect();
    // With a parent 800 wide and anchors from 0 to 1, a width of 300 stores -500. The size is not
    // pinned: if the parent grows to 900, the width becomes 400.
    SetSizeDelta({size.x - p.width * (anchorMax_.x - anchorMin_.x), size.y - p.height * (anchorMax_.y - anchorMin_.y)});
}

Vector2 RectTransform::anchoredPosition() const {
    // Before the first placement the local position says nothing about the anchored one;
    // afterwards moves not yet adopted are included without being stored.
    if (!placed_) return anchoredPosition_;
    Vector3 lp = transform()->localPosition();
    return {anchoredPosition_.x + lp.x - applied_.x, anchoredPosition_.y + lp.y - applied_.y};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    // Must come before the assignment: with a pending Transform move of 5, setting 20 would
    // otherwise end at 25, because Place adopts the move on top of the new value.
    Adopt();
    anchoredPosition_ = p;
    Place(ParentRect());
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = ParentRT(this)) return p->rect();
    return parentRect_;
}

// The pivot is the local origin: a width of 200 with pivot 0.25 runs from -50 to 150.
Rect RectTransform::rect() const {
    Rect p = ParentRect();
    float w = p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Vector2 RectTransform::AnchorReference(const Rect& p) const {
    // The anchors' rectangle in the parent, and the point in it the pivot answers to.
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    // Anchors 0.2 and 0.6 with pivot 0.5 give 0.4; in a parent 100 wide that starts at -50, the
    // reference point is -10.
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {p.x + p.width * ax, p.y + p.height * ay};
}

void RectTransform::Adopt() {
    if (!placed_) return;
    Vector3 lp = transform()->localPosition();
    anchoredPosition_.x += lp.x - applied_.x;
    anchoredPosition_.y += lp.y - applied_.y;
    // Makes a second call find no difference, so setters can adopt and then let Place adopt again.
    applied_ = {lp.x, lp.y};
}

void RectTransform::Place(const Rect& parent) {
    if (IsRootCanvasRT(this)) return;   // the canvas places itself
    Adopt();
    parentRect_ = parent;
    Vector2 ref = AnchorReference(parent);
    Vector2 lp = ref + anchoredPosition_;
    Vector3 cur = transform()->localPosition();
    // Depth is left as it is, and an unchanged position is not written again.
    if (cur.x != lp.x || cur.y != lp.y) transform()->SetLocalPosition({lp.x, lp.y, cur.z});
    applied_ = lp;
    placed_ = true;
}

// Parents go first because the children's rectangles derive from this one, and the layout group
// runs before the children are placed. Inactive children are skipped with their subtrees.
void RectTransform::UpdateLayout() {
    Place(ParentRect());
    if (auto* layout = gameObject()->GetComponent<VerticalLayoutGroup>(); layout && layout->isActiveAndEnabled()) layout->Apply();
    for (Transform* ch : transform()->children())
        if (auto* rt = ch->gameObject()->GetComponent<RectTransform>(); rt && ch->gameObject()->activeInHierarchy()) rt->UpdateLayout();
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    Rect r = rect();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    out[0] = m.MultiplyPoint({r.xMin(), r.yMin(), 0});
    out[1] = m.MultiplyPoint({r.xMin(), r.yMax(), 0});
    out[2] = m.MultiplyPoint({r.xMax(), r.yMax(), 0});
    out[3] = m.MultiplyPoint({r.xMax(), r.yMin(), 0});
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, const Camera* camera, Vector2& local) const {
    Vector3 world{screen.x, screen.y, transform()->position().z};
    if (camera) {
        Vector3 w = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
        world = {w.x, w.y, transform()->position().z};
    }
    Vector3 l = transform()->InverseTransformPoint(world);
    // A point that cannot be mapped leaves `local` untouched.
    if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;
    local = {l.x, l.y};
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen, const Camera* camera) const {
    Vector2 l;
    return ScreenPointToLocalPoint(screen, camera, l) && rect().Contains(l);
}

}  // namespace engine
