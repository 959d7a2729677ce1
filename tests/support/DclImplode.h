#pragma once

#include <string>
#include <string_view>

namespace loomia::test {

// A PKWARE DCL "implode" stream (binary literals, 4 KiB dictionary) that
// codes every byte as a literal and ends with the end-of-stream code.  Real
// compression is not needed to exercise a decoder; the bit layout is.
std::string dclImplodeLiterals(std::string_view data);

} // namespace loomia::test
