#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace loomia::tools {

// Block compression of the Apple Archive container.  The container begins
// with "pbz" and a letter naming the algorithm of all its blocks.
enum class AaCompression { none, lzma, zlib };

// The container letter of an algorithm ('x' LZMA, 'z' zlib).
char containerLetter(AaCompression compression);

// One block compressed: LZMA blocks are complete .xz streams, zlib blocks
// zlib streams (RFC 1950).
std::vector<std::uint8_t> compressBlock(AaCompression compression, std::span<const std::uint8_t> block);
// One block decoded; exactly rawSize bytes must come out.  zlib blocks are
// accepted with or without the RFC 1950 wrapper.
std::vector<std::uint8_t> decompressBlock(AaCompression compression, std::span<const std::uint8_t> stored,
                                          std::size_t rawSize);

} // namespace loomia::tools
