/*
 * Compresses and decompresses single container blocks with liblzma or zlib, choosing the codec
 * from AaCompression. Each block is handled in one call on whole buffers. Output is sized up front
 * from the library's bound or the expected raw size, and is then trimmed or checked. Decoding
 * fails unless the whole stored block is consumed and exactly rawSize bytes result.
 */
#include "tools/aa/ChunkCodec.h"

#include "tools/toolsupport/ToolError.h"

#include <lzma.h>
#include <zlib.h>

namespace loomia::tools {

namespace {

// LZMA preset 1: most of LZMA's gain over zlib at several times the speed
// of the default preset; block size bounds the memory either way.
constexpr std::uint32_t lzmaPreset = 1;
// Caps the LZMA decoder's memory at 512 MiB, so a stream that needs more fails instead of
// allocating it.
constexpr std::uint64_t lzmaMemoryLimit = 512u << 20;

std::vector<std::uint8_t> compressLzma(std::span<const std::uint8_t> block) {
    // Sized to liblzma's worst case for this input, so the single encode call has room for any
    // result.
    std::vector<std::uint8_t> out(lzma_stream_buffer_bound(block.size()));
    std::size_t written = 0;
    if (lzma_easy_buffer_encode(lzmaPreset, LZMA_CHECK_CRC64, nullptr, block.data(), block.size(), out.data(),
                                &written, out.size()) != LZMA_OK) {
        throw ToolError("LZMA compression failed");
    }
    out.resize(written);
    return out;
}

std::vector<std::uint8_t> compressZlib(std::span<const std::uint8_t> block) {
    // size goes in as the buffer's capacity and comes back as the number of bytes written, which
    // is then used to trim out.
    uLongf size = compressBound(block.size());
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, block.data(), block.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw ToolError("zlib compression failed");
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> decompressLzma(std::span<const std::uint8_t> stored, std::size_t rawSize) {
    std::vector<std::uint8_t> out(rawSize);
    std::uint64_t limit = lzmaMemoryLimit;
    std::size_t inPosition = 0;
    std::size_t outPosition = 0;
    const lzma_ret result = lzma_stream_buffer_decode(&limit, 0, nullptr, stored.data(), &inPosition,
                                                      stored.size(), out.data(), &outPosition, out.size());
    // LZMA_OK alone isn't enough: leftover stored bytes or a short result also count as a damaged
    // block.
    if (result != LZMA_OK || inPosition != stored.size() || outPosition != rawSize) {
        throw ToolError("damaged archive: an LZMA block cannot be decoded");
    }
    return out;
}

bool hasZlibWrapper(std::span<const std::uint8_t> stored) {
    // A zlib header has method 8 in the low nibble of its first byte and makes the two-byte value
    // a multiple of 31; 0x78 0x9C gives 30876, which is 31 × 996.
    return stored.size() >= 2 && (stored[0] & 0x0F) == 8 && ((stored[0] << 8) | stored[1]) % 31 == 0;
}

std::vector<std::uint8_t> decompressZlib(std::span<const std::uint8_t> stored, std::size_t rawSize) {
    std::vector<std::uint8_t> out(rawSize);
    z_stream stream{};
    // Window bits of 15 expect the zlib wrapper, and -15 reads a bare deflate stream.
    if (inflateInit2(&stream, hasZlibWrapper(stored) ? 15 : -15) != Z_OK) {
        throw ToolError("zlib cannot start");
    }
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One Z_FINISH call is enough because out already holds rawSize bytes; if the output doesn't
    // fit, the result isn't Z_STREAM_END.
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.total_out == rawSize;
    // inflateEnd runs before the check, so the stream's memory is freed on both the success path
    // and the failure path.
    inflateEnd(&stream);
    if (!complete) {
        throw ToolError("damaged archive: a zlib block cannot be decoded");
    }
    return out;
}

} // namespace

char containerLetter(AaCompression compression) {
    // Any value other than lzma maps to 'z'; ArchiveOutput calls this only when the compression is
    // not none.
    return compression == AaCompression::lzma ? 'x' : 'z';
}

std::vector<std::uint8_t> compressBlock(AaCompression compression, std::span<const std::uint8_t> block) {
    return compression == AaCompression::lzma ? compressLzma(block) : compressZlib(block);
}

std::vector<std::uint8_t> decompressBlock(AaCompression compression, std::span<const std::uint8_t> stored,
                                          std::size_t rawSize) {
    return compression == AaCompression::lzma ? decompressLzma(stored, rawSize)
                                              : decompressZlib(stored, rawSize);
}

} // namespace loomia::tools
