#pragma once

#include "engine/ArchiveEntry.h"

#include <string_view>
#include <vector>

namespace loomia {

// Rows of "aa list -list-format json": an array of objects with "PAT"
// (path), "TYP" ("D" for folders), "DAT" (size) and "MTM" (seconds since
// 1970, shown in local time).  Throws JsonError for text that is not JSON
// and ArchiveFailure for JSON of another shape; single objects without a
// usable path are skipped.
std::vector<ArchiveEntry> parseAppleArchiveListing(std::string_view output);

} // namespace loomia
