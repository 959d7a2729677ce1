/*
 * Strips the archive tools' entry markers from output lines and spots lines a terminal would not
 * keep. Both work on a view trimmed of blanks and control whitespace, and the views they return
 * point into the caller's line.
 */
#include "model/ToolLines.h"

#include <array>

namespace loomia::ToolLines {

namespace {

constexpr std::array<std::string_view, 3> entryMarkers{"- ", "Extracting  ", "Adding  "};
constexpr std::string_view passwordRequest = "Enter password (will not be echoed):";

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\r\n\b\f\v";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) {
        return {};
    }
    // Once a first non-blank character exists, find_last_not_of cannot return npos.
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

} // namespace

std::string_view entryName(std::string_view line) {
    const std::string_view shown = trimmed(line);
    // The first marker that matches wins, and the rest is trimmed again, so "Adding   x " gives
    // "x".
    for (const std::string_view marker : entryMarkers) {
        if (shown.starts_with(marker)) {
            return trimmed(shown.substr(marker.size()));
        }
    }
    return shown;
}

bool isTerminalResidue(std::string_view line) {
    // The backspace test looks at the untrimmed line because trimming would strip a trailing
    // backspace.
    return line.ends_with('\b') || trimmed(line) == passwordRequest;
}

} // namespace loomia::ToolLines
