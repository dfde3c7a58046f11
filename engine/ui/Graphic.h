// Graphic: the base of everything a canvas draws (Image, Text, and custom UI graphics such as a
// skeleton shown in UI space). A graphic draws its RectTransform's area in canvas space and is
// hit by pointer raycasts inside that area when raycastTarget is on.
//
// Writing a custom UI graphic: derive from Graphic and override Render; submit triangles in the
// canvas's world space (RectTransform::GetWorldCorners gives the rectangle there) with vertex
// colours multiplied by drawColor(). The list applies canvas-group alpha itself.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    // --- Colour ---
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    // A second tint owned by the control on top (a button's pressed tint); leaves color() alone.
    Color stateTint() const { return stateTint_; }
    void SetStateTint(Color c) { stateTint_ = c; }
    Color drawColor() const { return color_ * stateTint_; }

    // --- Raycasts ---
    bool raycastTarget = true;
    // Whether a point in this graphic's local space hits it (default: inside the rectangle).
    virtual bool HitsLocalPoint(Vector2 local) const;

    // --- Placement ---
    // The object's RectTransform, added on first use when the object has none (so adding one
    // yourself right after the graphic is fine).
    RectTransform* rectTransform() const;
    Canvas* canvas() const;                  // the nearest canvas above

    // --- Drawing (canvas world space) ---
    virtual void Render(DrawList& list);

private:
    Color color_{1, 1, 1, 1};
    Color stateTint_{1, 1, 1, 1};
};

}  // namespace engine
