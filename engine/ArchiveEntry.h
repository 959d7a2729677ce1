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
    ArchiveEntry(std::string entryPath, bool directory, std::optional<std::uint64_t> bytes,
                 std::string modifiedText = {}, std::optional<std::string> givenId = std::nullopt);

    // The last non-empty component, or the path itself when it has none.
    std::string name() const;

    bool operator==(const ArchiveEntry&) const = default;

    // Backslashes become "/" (names written on Windows), then as storedPath().
    static std::string normalisePath(std::string path);
    // Without leading "./" and without slashes at both ends; every other
    // byte as stored (a backslash is part of a name on POSIX systems).
    static std::string storedPath(std::string path);
    // A row whose path is kept as stored (see storedPath).
    static ArchiveEntry stored(std::string path, bool isDirectory, std::optional<std::uint64_t> size);
};

} // namespace loomia

template <> struct std::hash<loomia::ArchiveEntry> {
    std::size_t operator()(const loomia::ArchiveEntry& entry) const noexcept;
};
