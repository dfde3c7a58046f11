/*
 * Checks that colour markup is split into runs of text with one colour each, that anything which
 * isn't a valid colour tag stays as literal text, and that stripping removes the tags alone.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(RichText, ColourTagsSplitTheTextIntoRuns) {
    const Color base{0.1f, 0.2f, 0.3f, 1};
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    struct Run { const char* text; Color color; };
    struct Case { const char* input; std::vector<Run> runs; };
    // A closing tag returns to the colour that was in force before its opening tag, so the second
    // "g" is green again, not the base colour. An opening tag left unclosed colours everything to
    // the end, and empty input gives no runs at all.
    const Case cases[] = {
        {"plain", {{"plain", base}}},
        {"a <color=#FF0000>red</color> b", {{"a ", base}, {"red", red}, {" b", base}}},
        {"<color=red>x</color>", {{"x", red}}},
        {"<color=#00FF00>g<color=#FF0000>r</color>g</color>", {{"g", green}, {"r", red}, {"g", green}}},
        {"<color=#FF000080>h</color>", {{"h", {1, 0, 0, 128.0f / 255}}}},
        {"open <color=#FF0000>to the end", {{"open ", base}, {"to the end", red}}},
        {"stray </color> stays", {{"stray </color> stays", base}}},
        {"<color=nonsense>x</color>", {{"<color=nonsense>x</color>", base}}},   // not a colour: all shown
        {"<color=#FF0000", {{"<color=#FF0000", base}}},
        {"<b>not ours</b>", {{"<b>not ours</b>", base}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto runs = ParseRichText(c.input, base);
        // Stops here on a wrong count, since the loop indexes both lists by the parsed size.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-3f);
            EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-3f);
            EXPECT_NEAR(runs[i].color.b, c.runs[i].color.b, 1e-3f);
            EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-2f);
        }
    }
    EXPECT_EQ(StripRichText("a <color=#FF0000>b</color> c"), "a b c");
}
