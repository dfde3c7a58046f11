// Bounds for text the game reads from disk or the network: a whole-file read that refuses a
// file past a size fitting its purpose, and a nesting check for JSON. A document nested tens of
// thousands deep parses fine but overflows the stack of anything that walks it recursively
// (printing it, copying it), so such a document is refused before it is parsed.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct TextLimits {
    static constexpr int kMaxJsonDepth = 64;               // arrays and objects inside each other
    static constexpr std::size_t kContentFileBytes = 4u << 20;  // any one file of the content folder

    // The whole file, or nothing with the reason: it cannot be opened, or it holds more than
    // maxBytes (read no further than that, so a huge file costs neither time nor memory).
    static std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                               std::string* error = nullptr);
    // True when no array or object of the JSON text sits deeper than maxDepth (brackets inside
    // strings do not count). Says nothing about whether the text is valid JSON.
    static bool JsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);
    // Replaces a file so that a crash or power cut leaves the old or the new contents, never a
    // mix: a sibling file is written and flushed to disk, renamed over the old one, and the
    // folder is flushed too. False with the reason when any step fails (the old file stays).
    static bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
};

}  // namespace engine
