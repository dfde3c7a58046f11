// RectTransform: a UI element's rectangle relative to its parent's, by anchors, pivot, anchored
// position and size. It drives the object's Transform: the local position is the pivot's place
// in the parent's rectangle, so tweens of the Transform and of the anchored position agree.
// Inside a screen-overlay canvas, world positions are screen pixels (origin bottom-left).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;

class RectTransform : public Component {
public:
    // --- Anchors and pivot (normalised in the parent's rectangle; (0,0) bottom-left) ---
    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);

    // --- Position and size (parent's local units; canvas units inside a canvas) ---
    Vector2 anchoredPosition() const;          // pivot relative to the anchors' reference point
    void SetAnchoredPosition(Vector2 p);
    Vector2 sizeDelta() const { return sizeDelta_; }  // size minus the anchors' span
    void SetSizeDelta(Vector2 s);
    void SetSize(Vector2 size);                // sets sizeDelta so the rectangle has this size
    Rect rect() const;                         // local rectangle, origin at the pivot
    Vector2 size() const { Rect r = rect(); return {r.width, r.height}; }

    // --- World space ---
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Screen point to this rectangle's local space (through `camera` for camera canvases, null
    // for overlay); false when the point cannot be mapped.
    bool ScreenPointToLocalPoint(Vector2 screen, const Camera* camera, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screen, const Camera* camera) const;

    // Re-places this element and its children in their parents' rectangles (the canvas does it
    // every frame before input and drawing; call it to read positions at once).
    void UpdateLayout();

private:
    friend class Canvas;
    friend class VerticalLayoutGroup;
    Rect ParentRect() const;
    Vector2 AnchorReference(const Rect& parent) const;
    void Place(const Rect& parent);            // writes the Transform's local position
    void Adopt();                              // takes over moves made through the Transform
    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    Rect parentRect_{};                        // the parent rectangle last placed against
    Vector2 applied_{0, 0};                    // local position last written
    bool placed_ = false;
};

}  // namespace engine
