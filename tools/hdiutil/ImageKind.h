#pragma once

#include <filesystem>

namespace loomia::tools::hdiutil {

// What an image file holds, told by its signatures alone.  Throws ToolError
// when the file cannot be opened; a file too short for the signature is
// simply not of that kind.

// A UDIF image: the "koly" trailer in the last 512 bytes.
bool isUdif(const std::filesystem::path& image);
// An ISO 9660 volume: the primary volume descriptor at sector 16.
bool isIso9660(const std::filesystem::path& image);

} // namespace loomia::tools::hdiutil
