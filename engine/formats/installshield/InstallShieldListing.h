#pragma once

#include "engine/ArchiveEntry.h"

#include <string_view>
#include <vector>

namespace loomia {

// Rows of the InstallShield unpacker's "list -v" output: every line of the
// form "<path> <size> <yyyy-mm-dd> <time>"; all other lines are ignored.
std::vector<ArchiveEntry> parseInstallShieldListing(std::string_view output);

} // namespace loomia
