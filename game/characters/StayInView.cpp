/*
 * Copies the main camera's x and y on enabling and at each late update; the object's own z stays.
 */
#include "game/characters/StayInView.h"

#include "engine/render/Camera.h"

void StayInView::Follow() {
    if (engine::Camera* cam = engine::Camera::main()) {
        const engine::Vector3 c = cam->transform()->position();
        const engine::Vector3 p = transform()->position();
        // An already centred object is not written to.
        if (p.x != c.x || p.y != c.y) transform()->SetPosition({c.x, c.y, p.z});
    }
}
