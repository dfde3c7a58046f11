#include "engine/core/MemoryTrim.h"

#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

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
    ReturnFreeMemory();   // what the caches let go of goes back to the system
}

void BoundAllocatorArenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // Pixel buffers (a quarter megabyte and more: at 720p most art is under a megabyte) map
    // pages of their own and hand them back when freed; left to itself the allocator raises
    // this bound after the first such free and keeps every later raster's pages in the heap
    // once it is gone.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
#endif
}

void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::size_t AllocatorFreeBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 mi = mallinfo2();
    return mi.fordblks;
#else
    return 0;
#endif
}

}  // namespace engine
