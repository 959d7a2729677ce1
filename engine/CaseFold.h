#pragma once

#include <string>
#include <string_view>

namespace loomia {

// The text lower-cased character by character (not only ASCII: "Ä" and "ä"
// fold together), for comparing file names the way a case-insensitive file
// system does.  Bytes that are not valid UTF-8 are kept as they are.
std::string caseFolded(std::string_view text);

} // namespace loomia
