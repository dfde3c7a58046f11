#include "engine/core/MemoryTrim.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Hook {
    TrimHookId id;
    std::function<void()> trim;
};

struct Hooks {
    std::vector<Hook> list;
    TrimHookId next = 0;
};

Hooks& H() {
    static Hooks& h = *new Hooks;  // never destroyed: a context torn down at exit removes its hooks here
    return h;
}

}  // namespace

TrimHookId AddTrimHook(std::function<void()> trim) {
    if (!trim) return 0;
    const TrimHookId id = ++H().next;
    H().list.push_back({id, std::move(trim)});
    return id;
}

void RemoveTrimHook(TrimHookId id) {
    std::erase_if(H().list, [id](const Hook& h) { return h.id == id; });
}

void TrimCaches() {
    std::vector<TrimHookId> ids;
    for (const Hook& h : H().list) ids.push_back(h.id);
    for (TrimHookId id : ids) {
        auto it = std::find_if(H().list.begin(), H().list.end(), [id](const Hook& h) { return h.id == id; });
        if (it == H().list.end()) continue;
        auto trim = it->trim;  // a copy: the hook may remove itself
        trim();
    }
}

}  // namespace engine
