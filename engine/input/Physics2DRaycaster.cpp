/*
 * Projects a screen point through its camera and appends a result for each collider under it,
 * keeping the topmost-first order of the query. Results already in the list stay ahead.
 */
#include "engine/input/Physics2DRaycaster.h"

#include "engine/input/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

void Physics2DRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& out) const {
    if (!isActiveAndEnabled()) return;
    Camera* cam = GetComponent<Camera>();
    if (!cam || !cam->isActiveAndEnabled()) return;
    Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    const float camZ = cam->transform()->position().z;
    for (Collider2D* c : Physics2D::OverlapPointAll({world.x, world.y})) {
        RaycastResult r;
        r.gameObject = c->gameObject();
        float z = c->transform()->position().z;
        r.worldPosition = {world.x, world.y, z};
        r.screenPosition = screen;
        r.camera = cam;
        // Without a renderer both values stay 0, matching the key the query sorts by.
        if (Renderer* rr = c->GetComponent<Renderer>()) {
            r.sortingLayer = rr->sortingLayerValue();
            r.sortingOrder = rr->sortingOrder();
        }
        // Signed depth along z: a camera at -10 and a collider at 0 give 10.
        r.distance = z - camZ;
        out.push_back(r);
    }
}

}  // namespace engine
