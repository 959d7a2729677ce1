#pragma once

#include <cstdint>
#include <string>

namespace loomia::tools::hdiutil {

// Writes a read-only, zlib-compressed UDIF disk image ("UDZO") holding the
// raw disk image read from rawFd as its one partition: the compressed chunks
// (the data fork), the XML property list with the partition's block table,
// and the 512-byte "koly" trailer.  All numbers are big-endian; chunks and
// the partition carry CRC-32 checksums.
void writeUdif(int rawFd, int outFd, const std::string& partitionName);

} // namespace loomia::tools::hdiutil
