#pragma once

#include "tools/xad/XadListing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace loomia::xad {

// The outcome of one entry as unar or "lsar -t" reports it.
struct EntryOutcome {
    std::size_t index = 0; // into the listing
    bool ok = true;
    std::string failure; // the tool's own words, e.g. "Failed! (Wrong checksum)"
};

// Recognises the per-entry lines of unar ("  name  (10 B)... OK.") and of
// "lsar -t" ("name... OK.").  Names are matched against the listing rather
// than cut out of the line, so names holding "  (" or "... " do no harm.
// The tools report entries in listing order, skipping some (unar skips
// files that already exist), so the search only moves forward.
class EntryLines {
public:
    enum class Tool { unar, lsarTest };
    EntryLines(const XadListing& listing, Tool tool) : listing_(listing), tool_(tool) {}

    std::optional<EntryOutcome> read(std::string_view line);
    // The entry a line still being written has begun ("  name  (10 B)... "
    // or "name... "), without moving on.
    std::optional<std::size_t> starting(std::string_view partial) const;

private:
    std::optional<std::string_view> resultAfterName(std::string_view line, const XadEntry& entry) const;

    const XadListing& listing_;
    Tool tool_;
    std::size_t next_ = 0;
};

} // namespace loomia::xad
