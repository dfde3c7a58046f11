// Cache trimming on one call: every cache that can let go of what nobody holds registers a
// hook, and the host's low-memory notice (or a test) runs them all with TrimCaches().
#pragma once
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

}  // namespace engine
