#pragma once

#include "ByteSource.h"

#include <filesystem>

namespace loomia::tools::xip {

// Unpacks the cpio archive read from payload into folder.  Entry names are
// checked first: an absolute name or a ".." component stops the expansion
// before anything of that entry is written.
void expandCpio(ByteSource& payload, const std::filesystem::path& folder);

} // namespace loomia::tools::xip
