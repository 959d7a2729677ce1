#pragma once

#include <string_view>

namespace loomia {

// The archive tools' output lines as the log and the progress window show
// them: what a terminal would show once the tool is done with it.
namespace ToolLines {

// The entry an entry line names, without the tool's marker in front ("- "
// of 7-Zip, "Extracting  " and "Adding  " of the RAR tools); other lines
// as they are.
std::string_view entryName(std::string_view line);

// Whether the log leaves out a line the engine reports: a piece of a
// progress display that the tool erases again with backspaces (on a
// terminal it never stays; in a text it would run into the next line), or
// 7-Zip's request for the password that Loomia hands it on its standard
// input.
bool isTerminalResidue(std::string_view line);

} // namespace ToolLines

} // namespace loomia
