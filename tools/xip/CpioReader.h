#pragma once

#include "ByteSource.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace loomia::tools::xip {

// One header of a cpio archive.
struct CpioEntry {
    std::string name;
    mode_t mode = 0; // type and permission bits
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    std::uint64_t links = 1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Reads the portable ASCII cpio formats: odc ("070707", octal fields) and
// newc ("070701", or "070702" with checksums; hexadecimal fields, 4-byte
// alignment).
class CpioReader {
public:
    explicit CpioReader(ByteSource& source) : source_(source) {}

    // The next entry, or nullopt after the "TRAILER!!!" entry.  The previous
    // entry's data not read yet is skipped first.
    std::optional<CpioEntry> next();
    // The current entry's data; ends after exactly its size.
    ByteSource& data() { return data_; }

private:
    class EntryData : public ByteSource {
    public:
        explicit EntryData(ByteSource& source) : source_(source) {}
        void reset(std::uint64_t size) { remaining_ = size; }
        std::uint64_t remaining() const { return remaining_; }
        std::size_t read(std::uint8_t* buffer, std::size_t size) override;

    private:
        ByteSource& source_;
        std::uint64_t remaining_ = 0;
    };

    void skipPadding(std::uint64_t consumed);

    ByteSource& source_;
    EntryData data_{source_};
    bool newc_ = false;
    std::uint64_t dataSize_ = 0;
    bool ended_ = false;
};

} // namespace loomia::tools::xip
