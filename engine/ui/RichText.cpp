/*
 * Splits a string into coloured runs in one pass, with a stack of open colours whose top applies
 * to the text being gathered. StripRichText joins the same runs without their colours, so both
 * functions agree on what counts as a tag.
 */
#include "engine/ui/RichText.h"

namespace engine {

namespace {
// Length of a colour tag at text[i] ("<color=...>") and its colour; 0 when it is not one.
std::size_t OpenTag(std::string_view text, std::size_t i, Color& out) {
    static constexpr std::string_view kOpen = "<color=";
    if (text.compare(i, kOpen.size(), kOpen) != 0) return 0;
    std::size_t end = text.find('>', i + kOpen.size());
    if (end == std::string_view::npos) return 0;
    std::string value(text.substr(i + kOpen.size(), end - i - kOpen.size()));
    // Only a matching pair of quotes is removed.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // Refusing '<' lets a later tag still be found: in "<color=a<color=red>" the first part stays
    // as text and the second opens red.
    if (value.empty() || value.find('<') != std::string::npos) return 0;
    Color c;
    if (!Color::TryParseHtml(value.c_str(), c)) return 0;
    out = c;
    return end - i + 1;
}
constexpr std::string_view kClose = "</color>";
}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor) {
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    std::string cur;
    auto colour = [&] { return stack.empty() ? baseColor : stack.back(); };
    // Has to run before the stack changes, since it uses the colour then on top. Neighbouring runs
    // of equal colour merge, so "a<color=red></color>b" gives the single run "ab".
    auto flush = [&] {
        if (cur.empty()) return;
        if (!runs.empty() && runs.back().color == colour()) runs.back().text += cur;
        else runs.push_back({cur, colour()});
        cur.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            Color c;
            if (std::size_t n = OpenTag(text, i, c)) {
                flush();
                stack.push_back(c);
                i += n;
                continue;
            }
            if (!stack.empty() && text.compare(i, kClose.size(), kClose) == 0) {
                flush();
                stack.pop_back();
                i += kClose.size();
                continue;
            }
        }
        cur += text[i++];
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (auto& r : ParseRichText(text, Color::white())) out += r.text;
    return out;
}

}  // namespace engine
