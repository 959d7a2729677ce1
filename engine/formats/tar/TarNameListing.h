#pragma once

#include "engine/CapturedText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// Undoes the system TAR's escapes in a listed name: "\\" for a backslash,
// "\n" and the like for control characters, three octal digits for any
// other byte it does not print as it is.
std::string unescapeTarName(std::string_view listed);

// One entry of the system TAR's listing.  Without "-v" only the name is
// known (a folder's ends in "/" in a TAR, not in an ISO image); with it
// also the kind and the size.
struct TarListedEntry {
    std::string name; // unescaped
    bool isDirectory = false;
    std::optional<std::uint64_t> size;
};

// A line of the verbose listing ("-tv"): mode, links, owner, group, size,
// three date fields, then the name (and " -> target" for a symbolic link,
// " link to target" for a hard link); none for a line of another shape.
std::optional<TarListedEntry> parseVerboseTarLine(std::string_view line);

// The system TAR's listing ("-tOf", or "-tvOf" when verbose) read as it
// streams: one entry per line, its messages (lines that start with
// "<program>: ") among them.  Each entry is handed on as soon as its line is
// complete, so the listing is never held whole however long its names are.  What is kept for the log is
// the listing's end as it came, names and messages, at most `keptLimit`
// bytes from a line's start on: the job log keeps no more than its last
// 200,000 characters anyway.
class TarNameListing final : public CapturedText {
public:
    static constexpr std::size_t keptLimit = 1024 * 1024;

    TarNameListing(std::string messagePrefix, std::function<void(TarListedEntry entry)> onEntry,
                   bool verbose = false);

    void take(std::string_view piece, std::string& kept) override;
    void end(std::string& kept) override;

private:
    void line(std::string_view text, std::string& kept);

    const std::string messagePrefix_;
    const std::function<void(TarListedEntry)> onEntry_;
    const bool verbose_;
    // The start of a line whose end has not arrived yet.
    std::string pending_;
};

} // namespace loomia
