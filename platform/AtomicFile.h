#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace loomia {

// Writes the whole text to a temporary file next to `target`, flushes it and
// renames it over `target`, so readers see the old or the new file, never a
// half-written one.  The folder must exist.  Throws std::system_error; the
// temporary file is removed on every failure.
void writeFileAtomically(const std::filesystem::path& target, std::string_view text, mode_t mode = 0644);

} // namespace loomia
