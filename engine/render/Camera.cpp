/*
 * Keeps a list of the existing cameras, picks the main one from it, and converts points between
 * world, viewport and screen space. Each camera joins the list when constructed and leaves it when
 * destroyed. The view maths starts from orthographicSize(), so widening for the minimum width
 * reaches the world rectangle, pixels per unit and the world conversions alike. Conversions
 * between screen and world go by way of viewport space.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"

namespace engine {
namespace {
std::vector<Camera*>& Registry() {
    static auto* r = new std::vector<Camera*>();   // outlives objects destroyed at exit
    return *r;
}
std::uint64_t g_created = 0;
}  // namespace

Camera::Camera() : creation_(++g_created) {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Camera::~Camera() {
    auto& r = Registry();
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        // The last camera fills the freed slot and takes over its index, so removal needs no
        // search or shifting, but the list stops being in creation order.
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

Camera* Camera::main() {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* c : Registry()) {
        if (!c->isActiveAndEnabled()) continue;
        bool tagged = c->gameObject()->tag() == "MainCamera";
        // A tagged camera beats an untagged one; between equals the lower creation number decides,
        // because list order can't be relied on after a removal.
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && c->creation_ < best->creation_)) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

float Camera::orthographicSize() const {
    if (minimumWidth_ <= 0 || Screen::height() <= 0) return orthographicSize_;
    // The view is 2 * size * aspect wide, so the size must be at least minimumWidth / (2 *
    // aspect): a minimum of 16 at 4:3 needs 6, which overrides a set size of 5.
    return std::max(orthographicSize_, minimumWidth_ / (2 * aspect()));
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const { return float(Screen::width()) / float(Screen::height()); }
float Camera::pixelsPerUnit() const { return float(Screen::height()) / (2 * orthographicSize()); }

Rect Camera::worldRect() const {
    Vector3 p = transform()->position();
    float h = 2 * orthographicSize(), w = h * aspect();
    return {p.x - w / 2, p.y - h / 2, w, h};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    Vector3 p = transform()->position();
    float h = 2 * orthographicSize(), w = h * aspect();
    return {p.x + (v.x - 0.5f) * w, p.y + (v.y - 0.5f) * h, p.z + v.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 p = transform()->position();
    float h = 2 * orthographicSize(), w = h * aspect();
    return {(world.x - p.x) / w + 0.5f, (world.y - p.y) / h + 0.5f, world.z - p.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const { return {s.x / float(Screen::width()), s.y / float(Screen::height()), s.z}; }
Vector3 Camera::ViewportToScreenPoint(Vector3 v) const { return {v.x * float(Screen::width()), v.y * float(Screen::height()), v.z}; }
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }
Vector3 Camera::WorldToScreenPoint(Vector3 w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

}  // namespace engine
