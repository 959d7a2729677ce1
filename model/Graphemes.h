#pragma once

#include <cstddef>
#include <string_view>

namespace loomia {

// User-perceived characters (extended grapheme clusters) of UTF-8 text,
// following the Unicode segmentation rules for line ends, combining marks,
// joiners, emoji sequences, flags and Hangul syllables.

// Number of clusters in the text.
std::size_t graphemeCount(std::string_view text);
// True when the first cluster of `next` continues the last cluster of `previous`.
bool graphemeJoins(std::string_view previous, std::string_view next);
// Byte offset at which the cluster numbered `index` (from 0) begins; the
// text's size when it has fewer clusters.
std::size_t graphemeOffset(std::string_view text, std::size_t index);

} // namespace loomia
