/*
 * Implements the byte sources an archive member is read through: a bounded range of an open file
 * read with pread, a zlib inflater layered over another source, and helpers that insist on an
 * exact byte count. readExact loops because any source may return fewer bytes than asked, and
 * skipExact reads and discards through a fixed stack buffer. Every shortfall or bad input becomes
 * a ToolError whose message says what was cut short or damaged.
 */
#include "ByteSource.h"

#include "tools/toolsupport/ToolError.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace loomia::tools::xip {

// A 0 from the source before size bytes have arrived means the stream ended early, and `what`
// names the part that was cut short.
void readExact(ByteSource& source, std::uint8_t* buffer, std::size_t size, const char* what) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = source.read(buffer + done, size - done);
        if (got == 0) {
            throw ToolError(std::string("the archive ends inside ") + what);
        }
        done += got;
    }
}

void skipExact(ByteSource& source, std::uint64_t size, const char* what) {
    std::uint8_t buffer[16384];
    while (size > 0) {
        // Each step is at most 16384 bytes; skipping 40000 bytes reads 16384, then 16384, then
        // 7232.
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
        readExact(source, buffer, step, what);
        size -= step;
    }
}

std::size_t FileRangeSource::read(std::uint8_t* buffer, std::size_t size) {
    // Never reads past the range: a 10-byte range asked for 4096 yields at most 10, and once
    // remaining_ is 0 it reports end of stream.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (wanted == 0) {
        return 0;
    }
    for (;;) {
        // pread reads at offset_ without moving the descriptor's file position, so the caller's
        // own position is left as it was.
        const ssize_t got = ::pread(fd_, buffer, wanted, static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failWithErrno("read");
        }
        // A 0 from pread while the range is not yet used up means the file ends before offset plus
        // length.
        if (got == 0) {
            throw ToolError("the archive file is shorter than its table of contents says");
        }
        offset_ += static_cast<std::uint64_t>(got);
        remaining_ -= static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
}

InflateSource::InflateSource(std::unique_ptr<ByteSource> packed) : packed_(std::move(packed)), input_(65536) {
    if (::inflateInit(&stream_) != Z_OK) {
        throw ToolError("zlib initialisation failed");
    }
}

InflateSource::~InflateSource() {
    ::inflateEnd(&stream_);
}

std::size_t InflateSource::read(std::uint8_t* buffer, std::size_t size) {
    if (ended_ || size == 0) {
        return 0;
    }
    stream_.next_out = buffer;
    // avail_out is a uInt, so one call asks for at most 1 GiB to keep the cast from overflowing.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    while (stream_.avail_out > 0) {
        // Input is refilled only once zlib has used all of it; a 0 from the packed source before
        // Z_STREAM_END means the data was truncated.
        if (stream_.avail_in == 0) {
            const std::size_t got = packed_->read(input_.data(), input_.size());
            if (got == 0) {
                throw ToolError("zlib data cut short");
            }
            stream_.next_in = input_.data();
            stream_.avail_in = static_cast<uInt>(got);
        }
        const int status = ::inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ended_ = true;
            // Read what follows too, so a checksum of the stored bytes is checked.
            std::uint8_t rest[4096];
            while (packed_->read(rest, sizeof rest) > 0) {
            }
            break;
        }
        if (status != Z_OK) {
            throw ToolError("damaged zlib data");
        }
        if (stream_.next_out != buffer) {
            break; // hand out what is there rather than wait for a full buffer
        }
    }
    // The count of bytes produced, which can be less than size; after Z_STREAM_END later calls
    // return 0.
    return static_cast<std::size_t>(stream_.next_out - buffer);
}

} // namespace loomia::tools::xip
