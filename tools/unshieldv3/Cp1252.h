#pragma once

#include <string>
#include <string_view>

namespace loomia::tools {

// Names in InstallShield 3 archives are in the Windows code page 1252 of the
// systems that made them; the listing and the file system want UTF-8.
// Bytes the code page leaves undefined become U+FFFD.
std::string cp1252ToUtf8(std::string_view bytes);

} // namespace loomia::tools
