/*
 * Keeps one process-wide list of live masks, which the constructor and destructor maintain, and
 * works out each mask's sorting range and world-space polygon. The list's order changes when a
 * mask is destroyed.
 */
#include "engine/render/SpriteMask.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/render/SortingLayers.h"

namespace engine {
namespace {
std::vector<SpriteMask*>& Registry() {
    static auto* r = new std::vector<SpriteMask*>();   // outlives objects destroyed at exit
    return *r;
}
}  // namespace

SpriteMask::SpriteMask() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

SpriteMask::~SpriteMask() {
    auto& r = Registry();
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        // The last mask fills the freed slot and takes its index, so removal needs no search: of
        // three masks, deleting index 0 moves index 2 there.
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<SpriteMask*>& SpriteMask::All() { return Registry(); }

bool SpriteMask::Affects(int layerValue, int order) const {
    if (!isCustomRangeActive) return true;
    const int back = SortingLayers::ValueOf(backSortingLayer), front = SortingLayers::ValueOf(frontSortingLayer);
    auto above = [](int l0, int o0, int l1, int o1) { return l0 > l1 || (l0 == l1 && o0 > o1); };
    // Order only breaks ties within a layer: with both bounds on one layer, back order 2 and front
    // order 5, orders 3 to 5 pass.
    return above(layerValue, order, back, backSortingOrder) && !above(layerValue, order, front, frontSortingOrder);
}

std::vector<Vector2> SpriteMask::WorldPolygon() const {
    std::vector<Vector2> out;
    if (!sprite_) return out;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const auto& local = sprite_->outline();
    out.reserve(local.size());
    for (Vector2 p : local) out.push_back(m.MultiplyPoint({p.x, p.y, 0}));
    // A mirrored transform turns the outline clockwise; clipping wants counter-clockwise.
    float area = 0;
    // Sums twice the signed area; the modulo joins the last point to the first.
    for (std::size_t i = 0; i < out.size(); ++i) {
        Vector2 a = out[i], b = out[(i + 1) % out.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace engine
