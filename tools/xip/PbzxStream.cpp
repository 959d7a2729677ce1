/*
 * Turns a pbzx byte stream into its decoded content. The constructor checks the 12-byte header,
 * and read() serves bytes from the current chunk, calling loadChunk() whenever that chunk is used
 * up. Each chunk is read whole into stored_ and then copied or xz-decoded into chunk_, so memory
 * stays within those two chunk buffers.
 */
#include "PbzxStream.h"

#include "tools/toolsupport/ToolError.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace loomia::tools::xip {

namespace {

// Real archives use 16 MiB chunks; a damaged size must not make us allocate
// gigabytes.
constexpr std::uint64_t maxChunkSize = 64ull << 20;
// The memory the xz decoder may use for one chunk; a stream that needs more fails to decode.
constexpr std::uint64_t xzMemoryLimit = 256ull << 20;

std::uint64_t bigEndian64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

} // namespace

PbzxStream::PbzxStream(std::unique_ptr<ByteSource> raw) : raw_(std::move(raw)) {
    std::uint8_t header[12];
    // Only the magic is checked; the other eight bytes, the chunk size, are read and not used.
    readExact(*raw_, header, sizeof header, "the pbzx header");
    if (std::memcmp(header, "pbzx", 4) != 0) {
        throw ToolError("the Content member is not a pbzx stream");
    }
}

std::size_t PbzxStream::read(std::uint8_t* buffer, std::size_t size) {
    // A while rather than an if: a chunk of size zero leaves position_ at its end, and the next
    // chunk is loaded.
    while (position_ == chunk_.size()) {
        if (ended_ || !loadChunk()) {
            return 0;
        }
    }
    const std::size_t step = std::min(size, chunk_.size() - position_);
    std::memcpy(buffer, chunk_.data() + position_, step);
    position_ += step;
    return step;
}

bool PbzxStream::loadChunk() {
    std::uint8_t header[16];
    // A clean end is zero bytes at a chunk boundary; a partial header is completed by readExact,
    // which fails when it stays short.
    const std::size_t got = raw_->read(header, sizeof header);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    readExact(*raw_, header + got, sizeof header - got, "a pbzx chunk header");
    const std::uint64_t size = bigEndian64(header);
    const std::uint64_t stored = bigEndian64(header + 8);
    // Checked before resizing, so a damaged header cannot ask for more than 64 MiB per buffer.
    if (size > maxChunkSize || stored > maxChunkSize || stored == 0) {
        throw ToolError("damaged pbzx chunk header");
    }
    stored_.resize(stored);
    readExact(*raw_, stored_.data(), stored_.size(), "a pbzx chunk");
    chunk_.resize(size);
    position_ = 0;
    // Equal sizes mark an uncompressed chunk.
    if (stored == size) {
        std::memcpy(chunk_.data(), stored_.data(), stored_.size());
        return true;
    }
    std::uint64_t memoryLimit = xzMemoryLimit;
    std::size_t inPosition = 0;
    std::size_t outPosition = 0;
    const lzma_ret status =
        ::lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, stored_.data(), &inPosition, stored_.size(),
                                    chunk_.data(), &outPosition, chunk_.size());
    // The chunk must be exactly one xz stream that fills the stated size; leftover input or short
    // output counts as damage.
    if (status != LZMA_OK || inPosition != stored_.size() || outPosition != chunk_.size()) {
        throw ToolError("damaged xz chunk in the Content member");
    }
    return true;
}

} // namespace loomia::tools::xip
