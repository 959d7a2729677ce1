#pragma once

#include "engine/ArchiveRequest.h"

#include <filesystem>

namespace loomia {

namespace ArchiveOutput {

// The file a pack request produced: the destination itself, or for a split
// pack its first volume.  Throws ArchiveFailure when there is none.
std::filesystem::path existingOutput(const ArchiveRequest& request);

} // namespace ArchiveOutput

} // namespace loomia
