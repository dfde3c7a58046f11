/*
 * Keeps a list of live renderers, joined on construction and left on destruction, and decides
 * which of two draws first by layer, order, depth and age.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/SortingLayers.h"

namespace engine {
namespace {
std::vector<Renderer*>& Registry() {
    static auto* r = new std::vector<Renderer*>();   // outlives objects destroyed at exit
    return *r;
}
std::uint64_t g_sequence = 0;
}  // namespace

Renderer::Renderer() : sequence_(++g_sequence) {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Renderer::~Renderer() {
    auto& r = Registry();
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        // The last renderer fills the gap, so nothing shifts, but creation order is lost:
        // destroying A in [A, B, C] leaves [C, B], and C must take index 0 to find itself later.
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

// This is the live list, so creating or destroying a renderer during a loop over it can invalidate
// the iterators.
const std::vector<Renderer*>& Renderer::All() { return Registry(); }

const std::string& Renderer::sortingLayerName() const { return SortingLayers::NameOf(layerId_); }
void Renderer::SetSortingLayerName(const std::string& name) { layerId_ = SortingLayers::IdOf(name); }
void Renderer::SetSortingLayerID(int id) { layerId_ = id; }
int Renderer::sortingLayerValue() const { return SortingLayers::ValueOfId(layerId_); }

bool Renderer::DrawsBefore(const Renderer& a, const Renderer& b) {
    int la = a.sortingLayerValue(), lb = b.sortingLayerValue();
    if (la != lb) return la < lb;
    if (a.order_ != b.order_) return a.order_ < b.order_;
    // The camera looks along +z: farther (larger z) draws first.
    float za = a.transform()->position().z, zb = b.transform()->position().z;
    if (za != zb) return za > zb;
    // Each construction takes a new number, so full ties still sort the same way every frame.
    return a.sequence_ < b.sequence_;
}

}  // namespace engine
