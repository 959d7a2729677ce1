#pragma once

#include <string>
#include <string_view>

namespace loomia {

// Lower-cases UTF-8 text character by character (simple Unicode case
// mapping, so "Ü" matches "ü" as well as "A" matches "a"), for comparisons
// that ignore letter case.  Bytes that are not valid UTF-8 pass unchanged.
std::string lowercased(std::string_view text);

} // namespace loomia
