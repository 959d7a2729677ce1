#pragma once

#include "engine/ArchiveEntry.h"

#include <string_view>
#include <vector>

namespace loomia {

// The rows of an archive listing as the contents browser shows them.
namespace ArchiveCatalog {

// Rows of one captured "7zz l -slt -ba" listing, ids "entry-0", "entry-1", ...
// in the order of the rows kept.
std::vector<ArchiveEntry> parseSevenZip(std::string_view output);

// With a search text: every row whose path contains it (case- and
// diacritic-insensitive), from the whole archive.  Without one: the children
// of folder ("" is the top level), with folder rows made up for folders the
// listing only implies.  Sorted either way.
std::vector<ArchiveEntry> rows(const std::vector<ArchiveEntry>& entries, std::string_view folder,
                               std::string_view search);

// Folders first, then by path in the file manager's order; stable.
std::vector<ArchiveEntry> sorted(std::vector<ArchiveEntry> rows);

} // namespace ArchiveCatalog

} // namespace loomia
