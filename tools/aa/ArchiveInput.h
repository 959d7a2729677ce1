#pragma once

#include "engine/process/ChildProcess.h" // FileDescriptor
#include "tools/aa/ChunkCodec.h"
#include "tools/toolsupport/ToolError.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace loomia::tools {

// The entry records of an archive file as one byte stream, whether the file
// holds them as they are or in the block container:
//   "pbz" + algorithm letter, u64 block size (big-endian), then blocks of
//   u64 raw size, u64 stored size (both big-endian) and the stored bytes; a
//   block whose stored size equals its raw size is kept uncompressed.
// LZFSE, LZ4 and LZBITMAP containers are refused by name: Debian has no
// decoder for LZFSE, and the others are not supported here.
class ArchiveInput {
public:
    explicit ArchiveInput(const std::filesystem::path& file);

    // Fills the whole buffer, or returns false when the stream ended before
    // the first byte; ending part-way throws ToolError naming `what`.
    bool readExact(std::span<std::uint8_t> buffer, const std::string& what);
    // Hands count bytes to sink in pieces; throws ToolError naming `what` when the stream ends early.
    template <typename Sink> void pass(std::uint64_t count, const std::string& what, Sink&& sink) {
        while (count > 0) {
            if (position_ == buffer_.size() && !refill()) {
                throw ToolError("damaged archive: " + what + " is cut short");
            }
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - position_));
            sink(std::span<const std::uint8_t>(buffer_.data() + position_, piece));
            position_ += piece;
            count -= piece;
        }
    }

private:
    bool refill();
    bool refillRaw();
    bool refillBlock();

    FileDescriptor fd_;
    std::optional<AaCompression> compression_; // none: the records are stored as they are
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::uint64_t blocksRead_ = 0;
};

} // namespace loomia::tools
