/*
 * Supplies the default behaviour of a drawable element: its rectangle serves as both the hit area
 * and a plain quad in drawColor().
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) return rt;
    return gameObject()->AddComponent<RectTransform>();
}

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

bool Graphic::HitsLocalPoint(Vector2 local) const { return rectTransform()->rect().Contains(local); }

void Graphic::Render(DrawList& list) {
    Vector3 c[4];
    rectTransform()->GetWorldCorners(c);
    // Corners 1 and 3 are swapped, so the quad runs round the rectangle in the opposite direction.
    Vector2 q[4] = {c[0], c[3], c[2], c[1]};
    list.Quad(nullptr, q, 0, 0, 1, 1, drawColor());
}

}  // namespace engine
