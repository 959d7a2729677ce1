#pragma once

#include "support/Rar5Writer.h"

#include <string>
#include <vector>

namespace loomia::test {

// The bytes of a RAR 4 (RAR 2.9 format) archive holding the entries stored
// uncompressed, unencrypted, made on a Unix host: marker block, archive
// header, a file header per entry (with the data's CRC32), end block.
std::string makeRar4(const std::vector<Rar5Entry>& entries);

} // namespace loomia::test
