#pragma once

#include "engine/ArchiveEngine.h"

#include <filesystem>

namespace loomia {

// Tests a single compressed stream without storing what it decodes: a TAR
// inside goes from the decoder through a pipe into the system TAR, anything
// else into the null device.  So a test needs no temporary space for the
// decoded size.  Returns false, having tested nothing, when the decoded data
// is a ZIP: the system TAR reads a ZIP fully only from a file, where its
// encryption is also checked first.
bool testStreamWithoutStoring(ArchiveEngine& engine, const std::filesystem::path& archive);

} // namespace loomia
