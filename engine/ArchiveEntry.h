#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace loomia {

// One row of an archive listing.
struct ArchiveEntry {
    std::string id;
    std::string path; // "/"-separated, normalised
    bool isDirectory = false;
    std::optional<std::uint64_t> size;
    std::string modified; // display text; empty when the source gives none

    // Normalises the path; a missing id becomes a fresh UUID text.
    ArchiveEntry(std::string path, bool isDirectory, std::optional<std::uint64_t> size,
                 std::string modified = {}, std::optional<std::string> id = std::nullopt);

    // The last non-empty component, or the path itself when it has none.
    std::string name() const;

    bool operator==(const ArchiveEntry&) const = default;

    static std::string normalisePath(std::string path);
};

} // namespace loomia

template <> struct std::hash<loomia::ArchiveEntry> {
    std::size_t operator()(const loomia::ArchiveEntry& entry) const noexcept;
};
