#pragma once

#include <cstdint>
#include <string>

namespace loomia::test {

// UDIF disk images ("DMG") of one partition, written for tests.  No
// checksums.

// A few kilobytes whose partition is made of zero-fill chunks declaring
// `bytes` bytes (a whole number of 512-byte sectors): whatever unpacks the
// partition writes that many zeros.
std::string makeZeroFillImage(std::uint64_t bytes);

// The partition's bytes (an ISO 9660 image, say), stored as they are.
std::string makeRawImage(const std::string& partition);

} // namespace loomia::test
