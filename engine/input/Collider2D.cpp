/*
 * Keeps a list of the live colliders and finds which of them lie under a world point. Constructors
 * and the destructor maintain the list; a query walks it, takes the point into each collider's
 * local space, lets the shape test it and sorts the hits topmost first. The list has no lock, so
 * creation, destruction and queries belong on one thread.
 */
#include "engine/input/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
std::vector<Collider2D*>& Registry() {
    static auto* r = new std::vector<Collider2D*>();   // outlives objects destroyed at exit
    return *r;
}
}  // namespace

Collider2D::Collider2D() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Collider2D::~Collider2D() {
    auto& r = Registry();
    // Constant-time removal: the last entry fills the gap and learns its new index. Destroying A
    // in [A, B, C] leaves [C, B], so list order is not creation order.
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<Collider2D*>& Collider2D::All() { return Registry(); }

bool Collider2D::OverlapPoint(Vector2 world) const {
    if (!isActiveAndEnabled()) return false;
    Vector3 l = transform()->InverseTransformPoint({world.x, world.y, transform()->position().z});
    if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;   // zero scale: nothing to hit
    // The offset comes off after the inverse transform, so it is in local units and turns and
    // scales with the object.
    return ContainsLocal(Vector2{l.x, l.y} - offset);
}

Bounds Collider2D::BoundsOfLocal(Vector2 mn, Vector2 mx) const {
    return BoundsOfLocalRect(transform()->localToWorldMatrix(), mn + offset, mx + offset);
}

bool BoxCollider2D::ContainsLocal(Vector2 p) const { return std::fabs(p.x) <= size.x / 2 && std::fabs(p.y) <= size.y / 2; }
Bounds BoxCollider2D::bounds() const { return BoundsOfLocal(size * -0.5f, size * 0.5f); }

// The rim counts as a hit. Testing in local space makes the circle an ellipse in the world under
// uneven scale.
bool CircleCollider2D::ContainsLocal(Vector2 p) const { return p.sqrMagnitude() <= radius * radius; }
Bounds CircleCollider2D::bounds() const { return BoundsOfLocal({-radius, -radius}, {radius, radius}); }

bool PolygonCollider2D::ContainsLocal(Vector2 p) const {
    // Even-odd rule, so concave outlines work.
    bool inside = false;
    const std::size_t n = points.size();
    // j trails i and starts at the last point, which brings in the closing edge. With no points n
    // - 1 wraps, but the loop never runs.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        Vector2 a = points[i], b = points[j];
        // The first test passes only when the edge's ends lie on different sides of p.y, so the
        // divisor is never zero and a shared vertex is not counted twice. For p (1, 1) the edge
        // (2, 0)-(2, 2) crosses at x = 2, right of p, and flips inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return n >= 3 && inside;
}

Bounds PolygonCollider2D::bounds() const {
    if (points.empty()) return BoundsOfLocal({0, 0}, {0, 0});
    Vector2 lo = points[0], hi = points[0];
    for (auto p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return BoundsOfLocal(lo, hi);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 world) {
    std::vector<Collider2D*> hits;
    for (Collider2D* c : Collider2D::All())
        if (c->OverlapPoint(world)) hits.push_back(c);
    // Topmost first: the renderer on the collider's object decides, then nearness to the camera.
    auto key = [](Collider2D* c) {
        Renderer* r = c->GetComponent<Renderer>();
        // Without a renderer the key is (0, 0). Tuples compare layer first, so (1, 0) lies above
        // (0, 5).
        return std::tuple<int, int>(r ? r->sortingLayerValue() : 0, r ? r->sortingOrder() : 0);
    };
    std::stable_sort(hits.begin(), hits.end(), [&](Collider2D* a, Collider2D* b) {
        auto ka = key(a), kb = key(b);
        if (ka != kb) return ka > kb;
        float za = a->transform()->position().z, zb = b->transform()->position().z;
        if (za != zb) return za < zb;
        // Last tie: the renderer drawn later (created later) is on top.
        Renderer* ra = a->GetComponent<Renderer>();
        Renderer* rb = b->GetComponent<Renderer>();
        std::uint64_t sa = ra ? ra->creationSequence() : 0, sb = rb ? rb->creationSequence() : 0;
        return sa > sb;
    });
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Vector2 world) {
    auto all = OverlapPointAll(world);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
