// What every fuzz target shares: one quiet engine context for the whole run, and the input as
// text. A target calls Engine() first in every run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace fuzz {

inline engine::Context& Engine() {
    static engine::Context* context = [] {
        auto* c = new engine::Context();  // lives as long as the process, like the fuzzer itself
        engine::Log::SetEcho(false);
        engine::Resources::SetContentRoot(DM_CONTENT_DIR);
        return c;
    }();
    return *context;
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
