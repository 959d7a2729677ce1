/*
 * Writes entry bytes into a new archive file, either plainly or in the block container. write
 * gathers bytes in pending_ until a block is full, and flushBlock emits that block, preceded by
 * its two big-endian sizes when compressed. finish flushes the last partial block and closes the
 * file. The destructor removes the file if finish did not complete.
 */
#include "tools/aa/ArchiveOutput.h"
#include "tools/toolsupport/DescriptorIo.h"

#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace loomia::tools {

namespace {

// Eight bytes, most significant first, as the container's sizes require.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Uncompressed archives are written in pieces of this size.
constexpr std::size_t rawChunk = 1 << 20;

} // namespace

ArchiveOutput::ArchiveOutput(const std::filesystem::path& file, AaCompression compression,
                             std::size_t blockSize)
    : path_(file), compression_(compression),
      blockSize_(compression == AaCompression::none ? rawChunk : blockSize) {
    // O_EXCL makes the open fail on any existing path, a symlink included, and the EEXIST branch
    // reports that case.
    fd_ = FileDescriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd_) {
        if (errno == EEXIST) {
            throw ToolError("already exists, not overwritten: " + file.string());
        }
        failWithErrno("cannot create " + file.string());
    }
    // Plain archives get no container header and begin directly with the first entry.
    if (compression != AaCompression::none) {
        std::vector<std::uint8_t> header = {'p', 'b', 'z',
                                            static_cast<std::uint8_t>(containerLetter(compression))};
        appendBigEndian(header, blockSize_);
        writeFile(header);
    }
    pending_.reserve(blockSize_);
}

ArchiveOutput::~ArchiveOutput() {
    if (!finished_) {
        fd_.reset();
        ::unlink(path_.c_str());
    }
}

void ArchiveOutput::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Takes only what fits in the current block. With blockSize_ 4 and 3 bytes pending, a
        // 6-byte write adds 1 and flushes, adds 4 and flushes again, and leaves 1 pending.
        const std::size_t piece = std::min(bytes.size(), blockSize_ - pending_.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(piece));
        bytes = bytes.subspan(piece);
        if (pending_.size() == blockSize_) {
            flushBlock();
        }
    }
}

void ArchiveOutput::finish() {
    flushBlock();
    // The close result is checked because a deferred write error can surface only there. finished_
    // is set only afterwards, so a failure still lets the destructor remove the file.
    if (::close(fd_.release()) != 0) {
        failWithErrno("cannot write " + path_.string());
    }
    finished_ = true;
}

void ArchiveOutput::flushBlock() {
    if (pending_.empty()) {
        return;
    }
    if (compression_ == AaCompression::none) {
        writeFile(pending_);
    } else {
        std::vector<std::uint8_t> stored = compressBlock(compression_, pending_);
        // Data that does not shrink is kept as it is; equal sizes say so.
        const bool keepRaw = stored.size() >= pending_.size();
        std::vector<std::uint8_t> sizes;
        appendBigEndian(sizes, pending_.size());
        // A stored size equal to the raw size tells the reader to take the block as it is.
        appendBigEndian(sizes, keepRaw ? pending_.size() : stored.size());
        writeFile(sizes);
        writeFile(keepRaw ? pending_ : stored);
    }
    pending_.clear();
}

void ArchiveOutput::writeFile(std::span<const std::uint8_t> bytes) {
    writeAll(fd_.get(), bytes, "cannot write " + path_.string());
}

} // namespace loomia::tools
