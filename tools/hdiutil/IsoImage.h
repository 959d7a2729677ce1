#pragma once

#include <filesystem>
#include <string>

namespace loomia::tools::hdiutil {

// Writes an ISO 9660 image of folder's contents (with Joliet and Rock Ridge
// names, so long names, modes and symbolic links survive) to output, which
// may already exist as an empty file.  The volume is named volumeName.
void makeIsoImage(const std::filesystem::path& folder, const std::string& volumeName,
                  const std::filesystem::path& output);

} // namespace loomia::tools::hdiutil
