// Small text helpers shared by settings readers across the layers.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace engine {

// `s` without the white space at either end.
inline std::string_view TrimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}
inline std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

}  // namespace engine
