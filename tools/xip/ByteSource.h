#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace loomia::tools::xip {

// A forward-only stream of bytes: the archive member, its decoded form, the
// unpacked payload.  Each layer pulls from the one below, so memory stays
// bounded however large the archive is.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes; 0 only at the end of the stream.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
};

// Exactly size bytes, or ToolError naming what was cut short.
void readExact(ByteSource& source, std::uint8_t* buffer, std::size_t size, const char* what);
void skipExact(ByteSource& source, std::uint64_t size, const char* what);

// A byte range of an open file (the descriptor stays owned by the caller).
class FileRangeSource : public ByteSource {
public:
    FileRangeSource(int fd, std::uint64_t offset, std::uint64_t length)
        : fd_(fd), offset_(offset), remaining_(length) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    int fd_;
    std::uint64_t offset_;
    std::uint64_t remaining_;
};

// zlib-decompresses another source (a member stored as "application/x-gzip").
class InflateSource : public ByteSource {
public:
    explicit InflateSource(std::unique_ptr<ByteSource> packed);
    InflateSource(const InflateSource&) = delete;
    InflateSource& operator=(const InflateSource&) = delete;
    ~InflateSource() override;
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    std::unique_ptr<ByteSource> packed_;
    z_stream stream_{};
    std::vector<std::uint8_t> input_;
    bool ended_ = false;
};

} // namespace loomia::tools::xip
