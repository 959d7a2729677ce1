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

// Extracts a single compressed stream that holds a TAR the same way: the
// decoder feeds the system TAR through a pipe, so decoding and extracting
// overlap and no decoded copy is stored.  Returns false, having done
// nothing, when the decoded data is no TAR (a single file, or a ZIP).
bool extractStreamWithoutStoring(ArchiveEngine& engine, const std::filesystem::path& archive,
                                 const std::filesystem::path& target);

} // namespace loomia
