#pragma once

#include <filesystem>

namespace loomia::xad {

// True when the file begins with a RAR 1.5-4.x ("Rar!\x1A\x07\x00") or a
// RAR 5 ("Rar!\x1A\x07\x01\x00") signature.  Every volume of a set carries
// it, old-style .rNN volumes included.  Unreadable files give false.
bool startsWithRarSignature(const std::filesystem::path& file);

} // namespace loomia::xad
