#pragma once

#include "engine/ArchiveRequest.h"

#include <filesystem>
#include <string_view>

namespace loomia {

namespace ArchiveOutput {

// The file a pack request produced: the destination itself, or for a split
// pack its first volume.  Throws ArchiveFailure when there is none.
std::filesystem::path existingOutput(const ArchiveRequest& request);

// Whether name is one of the volumes a split pack to destination makes:
// RAR's "<stem>.partN.rar", the others' "<name>.NNN".
bool isVolumeOf(std::string_view name, const std::filesystem::path& destination, bool rar);

} // namespace ArchiveOutput

} // namespace loomia
