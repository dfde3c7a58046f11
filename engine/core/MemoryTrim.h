// Cache trimming on one call: every cache that can let go of what nobody holds registers a
// hook, and the host's low-memory notice (or a test) runs them all with TrimCaches().
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

using TrimHookId = std::uint64_t;

// --- Hooks (main thread) ---
TrimHookId AddTrimHook(std::function<void()> trim);  // 0 for an empty function
void RemoveTrimHook(TrimHookId id);

// --- Trimming ---
// Runs every hook once, oldest first; a hook removed by an earlier one is skipped.
void TrimCaches();

// --- The allocator ---
// Keeps load workers on a couple of shared heap arenas: each thread's own arena keeps what a
// rasterised load freed, out of reach of the next load on another thread. Call once, early.
void BoundAllocatorArenas();
// Hands the heap's free pages back to the system (after a load let go of its scratch).
void ReturnFreeMemory();
// Heap bytes the allocator holds free for reuse (counted in the resident figure).
std::size_t AllocatorFreeBytes();

}  // namespace engine
