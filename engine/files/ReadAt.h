#pragma once

#include <cstddef>
#include <cstdint>

namespace loomia {

// Reads exactly `length` bytes at `offset` (a read cut short by a signal is
// retried); false at the file's end or on a read error.
bool readFullyAt(int fd, unsigned char* data, std::size_t length, std::uint64_t offset);

} // namespace loomia
