#pragma once

#include <fcntl.h>

#include <filesystem>
#include <optional>

namespace loomia {

// The number of entries the system TAR lists for a TAR file, read from the
// headers alone (a pread of 512 bytes per entry, data skipped), which spares
// the tool's whole listing pass.  pax extended headers and GNU long-name
// records describe the entry after them and are not counted.  Empty when
// the file is no TAR, is damaged or truncated, or uses a header type this
// count does not follow (sparse files, volume labels): the caller then asks
// the tool.  A relative path is taken from the open folder `at`.
std::optional<int> countTarEntries(const std::filesystem::path& file, int at = AT_FDCWD);

} // namespace loomia
