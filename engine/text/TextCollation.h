#pragma once

#include <string>
#include <string_view>

namespace loomia {

// The file manager's order and search for names, without a locale library:
// letters compare without case and diacritics (Latin-1 Supplement and
// Latin Extended-A fold to their base letters, "ß" to "ss", combining marks
// vanish so decomposed names match composed ones), punctuation sorts before
// digits and digits before letters, and runs of digits compare by value.
//
// The work is split so a caller can fold each text once and compare or
// search the folded keys many times: a collation key is a byte string in
// which every character has been replaced by its weight.

// Appends the collation key of text to out (out is not cleared).
void appendCollationKey(std::string_view text, std::string& out);
std::string collationKey(std::string_view text);

// <0, 0 or >0: the order of two collation keys, runs of digits by value.
int compareCollationKeys(std::string_view a, std::string_view b);

// Case-, diacritic-insensitive comparison and containment of plain texts.
int localizedCompare(std::string_view a, std::string_view b);
bool localizedContains(std::string_view text, std::string_view search);

// Lower case only (diacritics kept), for file names that are matched
// case-insensitively.
std::string foldCase(std::string_view text);

} // namespace loomia
