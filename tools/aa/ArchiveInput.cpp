/*
 * Presents an archive file as one stream of entry bytes, whether the file stores them plainly or
 * in the compressed block container. The constructor looks at the first four bytes. An entry magic
 * is kept in the buffer as the start of the stream, while "pbz" with a supported letter selects
 * the codec and consumes the container header. readExact and pass drain buffer_ from position_.
 * Once buffer_ is used up, refill replaces it with the next raw chunk or the next decoded block.
 */
#include "tools/aa/ArchiveInput.h"
#include "tools/toolsupport/DescriptorIo.h"

#include "tools/aa/AaHeader.h"
#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace loomia::tools {

namespace {

// Blocks larger than this are refused instead of allocated: Apple's tool
// writes 4 MiB blocks, and a damaged size must not exhaust memory.
constexpr std::uint64_t largestBlock = 256u << 20;
// Plain archives are read in pieces of 1 MiB.
constexpr std::size_t rawChunk = 1 << 20;

// Reads exactly eight bytes, most significant first, as the container's sizes are stored.
std::uint64_t bigEndian(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

} // namespace

ArchiveInput::ArchiveInput(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_) {
        failWithErrno("cannot open " + file.string());
    }
    std::uint8_t magic[12];
    const std::size_t got = readUpTo(fd_.get(), std::span(magic, 4), "cannot read the archive");
    if (got == 0) {
        return; // an empty file holds no entries
    }
    // These four bytes belong to the first entry header, so they seed the buffer instead of being
    // lost.
    if (got == 4 && isAaMagic({magic, 4})) {
        buffer_.assign(magic, magic + 4);
        return;
    }
    // Fewer than four bytes can't hold either magic.
    if (got < 4 || std::memcmp(magic, "pbz", 3) != 0) {
        throw ToolError("not an Apple Archive: " + file.string());
    }
    switch (magic[3]) {
    case 'x':
        compression_ = AaCompression::lzma;
        break;
    case 'z':
        compression_ = AaCompression::zlib;
        break;
    case 'e':
        throw ToolError("this archive is compressed with LZFSE, which cannot be decoded on this system "
                        "(no LZFSE library); recreate it with -a lzma or -a zlib");
    case '4':
        throw ToolError("this archive is compressed with LZ4, which is not supported; recreate it with "
                        "-a lzma or -a zlib");
    case 'b':
        throw ToolError("this archive is compressed with LZBITMAP, which is not supported; recreate it "
                        "with -a lzma or -a zlib");
    default:
        throw ToolError("unknown compression '" + std::string(1, static_cast<char>(magic[3])) + "' in " +
                        file.string());
    }
    if (readUpTo(fd_.get(), std::span(magic + 4, 8), "cannot read the archive") != 8) {
        throw ToolError("damaged archive: the container header is cut short");
    }
}

bool ArchiveInput::readExact(std::span<std::uint8_t> buffer, const std::string& what) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // A refill happens only when the buffer is used up, and refill returning false means the
        // file has ended.
        if (position_ == buffer_.size() && !refill()) {
            // Ending before the first byte is the clean end between entries; ending after it means
            // a record was cut short.
            if (done == 0) {
                return false;
            }
            throw ToolError("damaged archive: " + what + " is cut short");
        }
        const std::size_t piece = std::min(buffer.size() - done, buffer_.size() - position_);
        std::memcpy(buffer.data() + done, buffer_.data() + position_, piece);
        position_ += piece;
        done += piece;
    }
    return true;
}

bool ArchiveInput::refill() {
    buffer_.clear();
    position_ = 0;
    // compression_ is set only for the container, so plain files are read in raw chunks.
    return compression_ ? refillBlock() : refillRaw();
}

bool ArchiveInput::refillRaw() {
    buffer_.resize(rawChunk);
    // The second resize trims the buffer to what was actually read, so an empty buffer marks the
    // end of the file.
    buffer_.resize(readUpTo(fd_.get(), std::span(buffer_.data(), rawChunk), "cannot read the archive"));
    return !buffer_.empty();
}

bool ArchiveInput::refillBlock() {
    // Blocks may be empty; skip them rather than report the end too early.
    while (buffer_.empty()) {
        std::uint8_t sizes[16];
        const std::size_t got =
            readUpTo(fd_.get(), std::span(sizes, sizeof sizes), "cannot read the archive");
        // Reaching the end of the file exactly at a block boundary is the clean end.
        if (got == 0) {
            return false;
        }
        const std::string block = "block " + std::to_string(blocksRead_ + 1);
        if (got != sizeof sizes) {
            throw ToolError("damaged archive: the header of " + block + " is cut short");
        }
        const std::uint64_t rawSize = bigEndian(sizes);
        const std::uint64_t storedSize = bigEndian(sizes + 8);
        // Allows stored sizes up to 272 MiB against the 256 MiB raw limit, and rejects a larger
        // claim before the allocation below.
        if (rawSize > largestBlock || storedSize > largestBlock + (largestBlock >> 4)) {
            throw ToolError("damaged archive: " + block + " claims an implausible size");
        }
        std::vector<std::uint8_t> stored(storedSize);
        if (readUpTo(fd_.get(), stored, "cannot read the archive") != stored.size()) {
            throw ToolError("damaged archive: " + block + " is cut short");
        }
        ++blocksRead_;
        // Equal sizes mark a block kept uncompressed, so its bytes are moved in as they are;
        // otherwise decompressBlock must yield exactly rawSize bytes. A zero rawSize leaves the
        // buffer empty, so the loop reads another block.
        buffer_ = storedSize == rawSize ? std::move(stored) : decompressBlock(*compression_, stored, rawSize);
    }
    return true;
}

} // namespace loomia::tools
