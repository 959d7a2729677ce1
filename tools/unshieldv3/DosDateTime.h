#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace loomia::tools {

// An MS-DOS date and time as stored in the archive: local time without a
// zone, two-second resolution.
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;

    // "YYYY-MM-DD HH:MM:SS" from the fields as stored (even when they are out of range).
    std::string text() const;
    // The moment in the local time zone, or nothing when a field is out of range.
    std::optional<std::time_t> moment() const;
};

} // namespace loomia::tools
