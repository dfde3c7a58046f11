#include "engine/core/Object.h"

namespace engine {
namespace {
struct SlotTable {
    std::vector<Object*> objects{nullptr};  // slot 0 is never used
    std::vector<std::uint32_t> generations{0};
    std::vector<std::uint32_t> freeSlots;
    std::size_t live = 0;
};
// Never destroyed: objects and handles held in a program's static variables are destroyed at
// exit in an order no one controls, possibly after this table, and each still looks itself up
// here. Left to the process, it is valid for as long as any of them.
SlotTable& Table() {
    static SlotTable& t = *new SlotTable;
    return t;
}
}  // namespace

Object::Object() {
    auto& t = Table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.objects.size());
        t.objects.push_back(nullptr);
        t.generations.push_back(0);
    }
    generation_ = ++t.generations[slot_];
    t.objects[slot_] = this;
    ++t.live;
}

Object::~Object() {
    auto& t = Table();
    t.objects[slot_] = nullptr;
    ++t.generations[slot_];
    t.freeSlots.push_back(slot_);
    --t.live;
}

Object* Object::Resolve(std::uint32_t slot, std::uint32_t generation) {
    auto& t = Table();
    if (slot >= t.objects.size() || t.generations[slot] != generation) return nullptr;
    return t.objects[slot];
}

std::size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
