// The limits every analytics event is checked against before it leaves the game.
#include <cmath>

#include "services/analytics/AnalyticsService.h"

namespace services {
namespace {
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns the first broken rule as text, with what ("event" or "parameter") at its start, or empty
// for a good name. The empty test comes first because name[0] is read below.
std::string CheckName(std::string_view what, std::string_view name) {
    if (name.empty()) return std::string(what) + " name is empty";
    if (name.size() > EventLimits::kMaxNameLength)
        return std::string(what) + " name '" + std::string(name) + "' is longer than 40 characters";
    if (name[0] >= '0' && name[0] <= '9')
        return std::string(what) + " name '" + std::string(name) + "' starts with a digit";
    for (char c : name)
        if (!IsNameChar(c))
            return std::string(what) + " name '" + std::string(name) + "' may hold only letters, digits and underscores";
    return {};
}

// Number of code points, or -1 when the text is not valid UTF-8.
long Utf8Length(std::string_view s) {
    long n = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 matches no pattern and gives 0.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Tested before the loop below, so a sequence cut off at the end of the text is never read
        // past it.
        if (len == 0 || i + len > s.size()) return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return -1;
        i += len;
        ++n;
    }
    return n;
}
}  // namespace

std::string ValidateEvent(std::string_view name, std::span<const Parameter> parameters) {
    // Checks stop at the first problem, which is the one reported. Integer values need no check of
    // their own.
    if (auto e = CheckName("event", name); !e.empty()) return e;
    if (parameters.size() > EventLimits::kMaxParameters)
        return "event '" + std::string(name) + "' has " + std::to_string(parameters.size()) +
               " parameters; at most 25 are allowed";
    for (const Parameter& p : parameters) {
        if (auto e = CheckName("parameter", p.name); !e.empty()) return e;
        if (const auto* text = std::get_if<std::string>(&p.value)) {
            long len = Utf8Length(*text);
            // The negative result must be handled before the cast below, which would turn -1 into
            // a huge length.
            if (len < 0) return "parameter '" + p.name + "' is not valid UTF-8 text";
            if (static_cast<std::size_t>(len) > EventLimits::kMaxTextValueLength)
                return "parameter '" + p.name + "' has a text value longer than 100 characters";
        } else if (const auto* d = std::get_if<double>(&p.value)) {
            // JSON has no form for NaN or infinity; the library would write null in their place.
            if (!std::isfinite(*d)) return "parameter '" + p.name + "' is not a finite number";
        }
    }
    return {};
}

}  // namespace services
