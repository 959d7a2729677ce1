/*
 * Picks the entry rows out of the InstallShield unpacker's verbose listing. It splits the output
 * at line feeds and matches each line from its end, so a path may itself contain spaces and
 * digits. matchLine returns only views into the line, and parseInstallShieldListing turns them
 * into entries with the size read as an unsigned 64-bit number.
 */
#include "engine/formats/installshield/InstallShieldListing.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace loomia {

namespace {

// No '\n' here, since lines are already split at it; a '\r' before it counts as trailing space.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Row {
    std::string_view path;
    std::string_view size;
    std::string_view modified;
};

// Matches one line against
//   ^(.*?)\s+([0-9]+)\s+([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]+)\s*$
// by hand, reading from the end: the time, the date, the size, and the
// path as the shortest rest.  A hand matcher needs no backtracking, so a
// very long name cannot exhaust the stack.
std::optional<Row> matchLine(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && isSpace(line[end - 1])) {
        --end;
    }
    std::size_t i = end;
    while (i > 0 && (isDigit(line[i - 1]) || line[i - 1] == ':')) {
        --i;
    }
    // The time run needs at least one character and exactly a space before it, and i >= 11 leaves
    // room for the ten-character date and that space.
    if (i == end || i < 11 || line[i - 1] != ' ') {
        return std::nullopt;
    }
    const std::size_t date = i - 11;
    static constexpr std::string_view shape = "dddd-dd-dd";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const char c = line[date + k];
        if (shape[k] == 'd' ? !isDigit(c) : c != '-') {
            return std::nullopt;
        }
    }
    i = date;
    const std::size_t sizeEnd = [&] {
        std::size_t k = i;
        while (k > 0 && isSpace(line[k - 1])) {
            --k;
        }
        return k;
    }();
    if (sizeEnd == i) {
        return std::nullopt;
    }
    // For example, in "a b 12 34 <date> <time>" the size is the last digit run, 34, and the path
    // is "a b 12", the shortest rest.
    std::size_t sizeStart = sizeEnd;
    while (sizeStart > 0 && isDigit(line[sizeStart - 1])) {
        --sizeStart;
    }
    if (sizeStart == sizeEnd) {
        return std::nullopt;
    }
    std::size_t pathEnd = sizeStart;
    while (pathEnd > 0 && isSpace(line[pathEnd - 1])) {
        --pathEnd;
    }
    // Without whitespace between them, as in "abc123", the digits belong to the name and the line
    // is no row.
    if (pathEnd == sizeStart) {
        return std::nullopt;
    }
    return Row{line.substr(0, pathEnd), line.substr(sizeStart, sizeEnd - sizeStart),
               line.substr(date, end - date)};
}

} // namespace

std::vector<ArchiveEntry> parseInstallShieldListing(std::string_view output) {
    std::vector<ArchiveEntry> rows;
    std::size_t start = 0;
    // The <= means a last line without a line feed is still read; a trailing line feed only adds
    // an empty line, which never matches.
    while (start <= output.size()) {
        std::size_t stop = output.find('\n', start);
        if (stop == std::string_view::npos) {
            stop = output.size();
        }
        if (const auto row = matchLine(output.substr(start, stop - start))) {
            std::uint64_t value = 0;
            const auto [end, error] =
                std::from_chars(row->size.data(), row->size.data() + row->size.size(), value);
            // A size too large for 64 bits keeps the row, with no size.
            const std::optional<std::uint64_t> size =
                error == std::errc() && end == row->size.data() + row->size.size() ? std::optional(value)
                                                                                   : std::nullopt;
            // Every row is a file; the time text runs from the date to the last non-space
            // character.
            rows.emplace_back(std::string(row->path), false, size, std::string(row->modified));
        }
        start = stop + 1;
    }
    return rows;
}

} // namespace loomia
