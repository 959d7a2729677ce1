#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace loomia {

// The number of entries a ZIP's end record states (ZIP64 included), so a
// listing can size its rows once.  Empty when the file has no end record
// that agrees with itself: no end-of-central-directory signature where the
// trailing comment puts it, a central directory that would not fit before
// the end record, or more entries than its size could hold.
std::optional<std::size_t> zipEntryCount(const std::filesystem::path& archive);

} // namespace loomia
