// The one rule for showing names and messages from outside.
#include "engine/text/VisibleText.h"

#include <gtest/gtest.h>

using namespace loomia;

namespace {

TEST(VisibleText, EscapesWhatHidesOrReorders) {
    struct Case {
        const char* title;
        std::string in;
        std::string name;  // as a name
        std::string lines; // as a text of lines
    };
    // Each case has two expected forms: as a name, every control becomes <U+XXXX>, while as lines
    // only line feed and tab survive. Carriage return, the C1 controls and the line and paragraph
    // separators are escaped in both. The neighbours case pins the edges of the escaped ranges,
    // and a cut sequence is passed through neither repaired nor escaped.
    const Case cases[] = {
        {"plain text", "Bericht 2024 – März.pdf", "Bericht 2024 – März.pdf", "Bericht 2024 – März.pdf"},
        {"right-to-left override", "photo\u202Egnp.exe", "photo<U+202E>gnp.exe", "photo<U+202E>gnp.exe"},
        {"every bidi control", "\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069",
         "<U+061C><U+200E><U+200F><U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068><U+2069>",
         "<U+061C><U+200E><U+200F><U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068><U+2069>"},
        {"line feed and tab", "a\nb\tc", "a<U+000A>b<U+0009>c", "a\nb\tc"},
        {"other C0, DEL and C1", std::string("\0\r\x1b\x7f\xC2\x85\xC2\x9F", 8),
         "<U+0000><U+000D><U+001B><U+007F><U+0085><U+009F>",
         "<U+0000><U+000D><U+001B><U+007F><U+0085><U+009F>"},
        {"line and paragraph separators", "a\u2028b\u2029", "a<U+2028>b<U+2029>", "a<U+2028>b<U+2029>"},
        {"neighbours of the escaped ranges stay", "\u00A0\u200D\u2010\u2030\u2065\u206A\u0600",
         "\u00A0\u200D\u2010\u2030\u2065\u206A\u0600", "\u00A0\u200D\u2010\u2030\u2065\u206A\u0600"},
        {"cut sequences stay as they are", "a\xE2\x80", "a\xE2\x80", "a\xE2\x80"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the report.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(visibleText(c.in), c.name);
        EXPECT_EQ(visibleText(c.in, LineBreaks::kept), c.lines);
        // needsVisibleEscapes must be true exactly when visibleText would change the text in the
        // same mode.
        EXPECT_EQ(needsVisibleEscapes(c.in), c.in != c.name);
        EXPECT_EQ(needsVisibleEscapes(c.in, LineBreaks::kept), c.in != c.lines);
    }
}

} // namespace
