/*
 * Builds listing rows and keeps their paths in one form. The constructor turns backslashes into
 * slashes and then trims, while stored() keeps backslashes as name bytes. The hash mixes every
 * field that operator== compares.
 */
#include "engine/ArchiveEntry.h"

#include "engine/text/Uuid.h"

#include <algorithm>

namespace loomia {

// The given id is taken over, otherwise makeUuid() makes a fresh one; the path always passes
// through normalisePath().
ArchiveEntry::ArchiveEntry(std::string entryPath, bool directory, std::optional<std::uint64_t> bytes,
                           std::string modifiedText, std::optional<std::string> givenId)
    : id(givenId ? std::move(*givenId) : makeUuid()), path(normalisePath(std::move(entryPath))),
      isDirectory(directory), size(bytes), modified(std::move(modifiedText)) {}

std::string ArchiveEntry::normalisePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return storedPath(std::move(path));
}

ArchiveEntry ArchiveEntry::stored(std::string path, bool isDirectory, std::optional<std::uint64_t> size) {
    // Built with an empty path so the backslash replacement never sees the real one; the path is
    // then set by storedPath() alone, and the id is fresh.
    ArchiveEntry entry({}, isDirectory, size);
    entry.path = storedPath(std::move(path));
    return entry;
}

std::string ArchiveEntry::storedPath(std::string path) {
    std::size_t start = 0;
    // Example: "././a/b/" drops four bytes here to "a/b/", then its trailing slash, giving "a/b";
    // a path of only slashes gives the empty text.
    while (path.compare(start, 2, "./") == 0) {
        start += 2;
    }
    path.erase(0, start);
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) {
        return {};
    }
    // Trimmed in place: most paths need no trimming, and none a second string.
    path.erase(path.find_last_not_of('/') + 1);
    path.erase(0, first);
    return path;
}

std::string ArchiveEntry::name() const {
    const auto end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return path;
    }
    // Example: "dir/file.txt" has end 11 and slash 3, so the name is the eight bytes from 4,
    // "file.txt".
    const auto slash = path.rfind('/', end);
    const auto begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end - begin + 1);
}

} // namespace loomia

std::size_t std::hash<loomia::ArchiveEntry>::operator()(const loomia::ArchiveEntry& entry) const noexcept {
    std::size_t h = std::hash<std::string>{}(entry.id);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(entry.path));
    mix(entry.isDirectory ? 1 : 0);
    mix(entry.size ? std::hash<std::uint64_t>{}(*entry.size) : 0x51ed);
    mix(std::hash<std::string>{}(entry.modified));
    return h;
}
