#include "game/catalogue/SpeciesChoice.h"

#include <atomic>

#include "game/catalogue/SO_Dinosaur.h"

namespace {
// Definitions stay loaded for the whole run, so the pointer never dangles.
std::atomic<const SO_Dinosaur*> g_chosen{nullptr};
}  // namespace

namespace SpeciesChoice {

void Publish(const SO_Dinosaur* species) { g_chosen.store(species, std::memory_order_release); }

const SO_Dinosaur* Current() { return g_chosen.load(std::memory_order_acquire); }

const SO_Dinosaur* Chosen() {
    // Only a definition of the catalogue is trusted on the worker: one made elsewhere (a test's
    // own species) may be gone by the time a later prepare runs.
    const SO_Dinosaur* chosen = Current();
    for (const SO_Dinosaur* d : SO_Dinosaur::LoadAll())
        if (d == chosen) return d;
    return nullptr;
}

std::vector<const SO_Dinosaur*> ToPrepare() {
    if (const SO_Dinosaur* chosen = Chosen()) return {chosen};
    return SO_Dinosaur::LoadAll();
}

}  // namespace SpeciesChoice
