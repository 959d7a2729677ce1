#pragma once

#include <string>
#include <string_view>

namespace loomia {

// Decodes bytes as UTF-8, replacing every maximal invalid subsequence by
// U+FFFD, so the result is always valid UTF-8.
std::string repairUtf8(std::string_view bytes);
void repairUtf8Into(std::string_view bytes, std::string& out);
bool isValidUtf8(std::string_view bytes);
bool isAscii(std::string_view bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t code);

// Removes white space and line ends (ASCII and Unicode spaces) at both ends.
std::string_view trimWhitespace(std::string_view text);

// The last count characters (code points) of valid UTF-8 text.
std::string_view lastCharacters(std::string_view text, std::size_t count);

} // namespace loomia
