#pragma once

#include <string>
#include <string_view>

namespace loomia {

// Names and messages from outside (an archive's entry names, a tool's
// output) as they may be shown without lying: a right-to-left override
// makes "<RLO>gnp.exe" read "exe.png", a line feed splits a row, other
// control characters draw as boxes or not at all.  Each such character is
// replaced by a visible escape of its code point, "<U+202E>":
// - C0 control characters, DEL and C1 control characters;
// - the bidirectional formatting characters (ALM, LRM, RLM, LRE, RLE, PDF,
//   LRO, RLO, LRI, RLI, FSI, PDI);
// - the line and paragraph separators U+2028 and U+2029.
// One rule for the browser, the job log and alerts.
enum class LineBreaks {
    escaped, // a name: one line, whatever it holds
    kept,    // a text of lines (the log, a message): line feeds and tabs stay
};

std::string visibleText(std::string_view text, LineBreaks lineBreaks = LineBreaks::escaped);

// Whether visibleText would change the text.
bool needsVisibleEscapes(std::string_view text, LineBreaks lineBreaks = LineBreaks::escaped);

} // namespace loomia
