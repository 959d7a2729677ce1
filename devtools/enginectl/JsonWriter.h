#pragma once

#include <string>
#include <string_view>

namespace loomia::devtools {

// A JSON string literal (with quotes) for UTF-8 text.
std::string jsonString(std::string_view text);

} // namespace loomia::devtools
