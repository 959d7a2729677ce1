/*
 * Matches the per-entry lines of unar and "lsar -t" against the listing's names and turns them
 * into outcomes. resultAfterName matches one entry and returns the text after its name. read
 * advances next_ past the matched entry, while starting only looks ahead for a line still being
 * written.
 */
#include "tools/xad/EntryLines.h"

namespace loomia::xad {

std::optional<std::string_view> EntryLines::resultAfterName(std::string_view line,
                                                            const XadEntry& entry) const {
    // Directories are shown with a trailing slash, so an entry "docs" is matched as "docs/".
    const std::string shown = entry.name + (entry.isDirectory ? "/" : "");
    if (tool_ == Tool::lsarTest) {
        if (!line.starts_with(shown) || !line.substr(shown.size()).starts_with("...")) {
            return std::nullopt;
        }
        line.remove_prefix(shown.size() + 3);
    } else {
        if (!line.starts_with("  ") || !line.substr(2).starts_with(shown) ||
            !line.substr(2 + shown.size()).starts_with("  (")) {
            return std::nullopt;
        }
        // The size in parentheses, then "... ".
        const auto end = line.find(")...", 2 + shown.size());
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        // end points at ")...", so skipping four more characters leaves only the verdict: "  a.txt
        // (10 B)... OK." keeps " OK." before trimming.
        line.remove_prefix(end + 4);
    }
    while (line.starts_with(' ')) {
        line.remove_prefix(1);
    }
    while (line.ends_with(' ')) {
        line.remove_suffix(1);
    }
    return line;
}

std::optional<std::size_t> EntryLines::starting(std::string_view partial) const {
    if (!partial.ends_with("... ")) {
        return std::nullopt;
    }
    for (std::size_t i = next_; i < listing_.entries.size(); ++i) {
        const auto result = resultAfterName(partial, listing_.entries[i]);
        // A partial line ending in "... " has no verdict yet, so only an empty result counts as
        // the start of that entry.
        if (result && result->empty()) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<EntryOutcome> EntryLines::read(std::string_view line) {
    for (std::size_t i = next_; i < listing_.entries.size(); ++i) {
        const auto result = resultAfterName(line, listing_.entries[i]);
        if (!result) {
            continue;
        }
        // Entries between the old next_ and i are passed over for good.
        next_ = i + 1;
        EntryOutcome outcome;
        outcome.index = i;
        // "lsar -t" leaves folders without a verdict.
        outcome.ok = *result == "OK." || result->empty();
        if (!outcome.ok) {
            outcome.failure = std::string(*result);
        }
        return outcome;
    }
    return std::nullopt;
}

} // namespace loomia::xad
