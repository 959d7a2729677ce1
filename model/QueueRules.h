#pragma once

#include "engine/ArchiveFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// Checks of a packing job that start() makes before any tool runs.
namespace QueueRules {

// The volume size given to the packer ("100m", "2g"), none for one unsplit
// archive.  Throws ArchiveFailure for a size that is not a whole number from
// 1 to 1,000,000.
std::optional<std::string> volumeSize(ArchiveFormat format, const std::string& split,
                                      const std::string& customSize, const std::string& unit);

// Throws ArchiveFailure when `password` cannot protect an archive of
// `format`: the ZIP packer takes only ASCII passwords (anything else it
// refuses with an unspecific failure after the run has begun).
void checkPassword(ArchiveFormat format, const std::string& password);

// True when the archive would land inside one of the input folders.  Both
// sides are compared with symbolic links resolved, so a link into a source
// folder cannot smuggle the archive into what is being packed.
bool isInsideSourceFolder(const std::filesystem::path& archive,
                          const std::vector<std::filesystem::path>& inputs);

} // namespace QueueRules

} // namespace loomia
