/*
 * Reads cpio headers one at a time from a forward-only source and exposes each entry's data as a
 * bounded sub-source. next() first skips whatever the caller left of the previous entry's data,
 * plus its padding, then parses the fixed-width ASCII header, the name and the name's padding.
 * EntryData reads from the same source as the reader, so data() always refers to the entry next()
 * returned last. newc_ records the latest header's format because only newc pads to 4 bytes.
 */
#include "CpioReader.h"

#include "tools/toolsupport/ToolError.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace loomia::tools::xip {

namespace {

// odc has an 11-field header: six-digit octal fields plus two 11-digit ones (76 bytes); newc has a
// 6-digit magic plus 13 eight-digit hex fields (110 bytes).
constexpr std::size_t odcHeaderSize = 76;
constexpr std::size_t newcHeaderSize = 110;
// Longer names cannot be created on Linux anyway.
constexpr std::uint64_t maxNameSize = PATH_MAX;

// Every character must be a digit of the base, so a blank or an '8' in an octal field throws;
// "000644" in base 8 yields 420.
std::uint64_t field(const std::uint8_t* header, std::size_t offset, std::size_t width, int base) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = static_cast<char>(header[offset + i]);
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0 || digit >= base) {
            throw ToolError("damaged cpio header");
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace

std::size_t CpioReader::EntryData::read(std::uint8_t* buffer, std::size_t size) {
    // Capping at remaining_ makes the entry's stream end exactly at its size; a 0 from the source
    // before that means the archive is truncated.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (wanted == 0) {
        return 0;
    }
    const std::size_t got = source_.read(buffer, wanted);
    if (got == 0) {
        throw ToolError("the archive ends inside a file's data");
    }
    remaining_ -= got;
    return got;
}

void CpioReader::skipPadding(std::uint64_t consumed) {
    // newc pads to a multiple of 4: a 110-byte header plus a 3-byte name consumes 113, so 3 bytes
    // are skipped; odc has no padding.
    if (newc_ && consumed % 4 != 0) {
        skipExact(source_, 4 - consumed % 4, "cpio padding");
    }
}

std::optional<CpioEntry> CpioReader::next() {
    if (ended_) {
        return std::nullopt;
    }
    // dataSize_ also covers data that was read completely but whose padding is still unread.
    if (dataSize_ > 0 || data_.remaining() > 0) {
        skipExact(data_, data_.remaining(), "a file's data");
        skipPadding(dataSize_);
        dataSize_ = 0;
    }

    std::uint8_t header[newcHeaderSize];
    readExact(source_, header, 6, "a cpio header");
    const std::string_view magic(reinterpret_cast<const char*>(header), 6);
    CpioEntry entry;
    std::uint64_t nameSize = 0;
    std::size_t headerSize = 0;
    if (magic == "070707") {
        newc_ = false;
        headerSize = odcHeaderSize;
        readExact(source_, header + 6, headerSize - 6, "a cpio header");
        entry.device = field(header, 6, 6, 8);
        entry.inode = field(header, 12, 6, 8);
        entry.mode = static_cast<mode_t>(field(header, 18, 6, 8));
        entry.links = field(header, 36, 6, 8);
        entry.mtime = static_cast<std::int64_t>(field(header, 48, 11, 8));
        nameSize = field(header, 59, 6, 8);
        entry.size = field(header, 65, 11, 8);
    } else if (magic == "070701" || magic == "070702") {
        newc_ = true;
        headerSize = newcHeaderSize;
        readExact(source_, header + 6, headerSize - 6, "a cpio header");
        entry.inode = field(header, 6, 8, 16);
        entry.mode = static_cast<mode_t>(field(header, 14, 8, 16));
        entry.links = field(header, 38, 8, 16);
        entry.mtime = static_cast<std::int64_t>(field(header, 46, 8, 16));
        entry.size = field(header, 54, 8, 16);
        // The two halves of the device number are joined into one 64-bit value, the first in the
        // high 32 bits.
        entry.device = (field(header, 62, 8, 16) << 32) | field(header, 70, 8, 16);
        nameSize = field(header, 94, 8, 16);
    } else {
        throw ToolError("the payload is not a cpio archive (or is damaged)");
    }
    // nameSize counts the terminating NUL, so 0 is malformed, and the upper bound keeps the
    // allocation small.
    if (nameSize == 0 || nameSize > maxNameSize) {
        throw ToolError("damaged cpio header (name size)");
    }
    std::string name(nameSize, '\0');
    readExact(source_, reinterpret_cast<std::uint8_t*>(name.data()), name.size(), "a cpio entry name");
    // Exactly one NUL is allowed, at the end; a name with an inner NUL is rejected.
    if (name.back() != '\0' || name.find('\0') != name.size() - 1) {
        throw ToolError("damaged cpio entry name");
    }
    name.pop_back();
    // Padding after the name is measured from the start of the header.
    skipPadding(headerSize + nameSize);

    // The trailer ends the archive; ended_ makes later calls return nullopt without reading.
    if (name == "TRAILER!!!") {
        ended_ = true;
        return std::nullopt;
    }
    entry.name = std::move(name);
    // Kept apart from data_ so the padding after the data can still be computed once data_ has
    // counted down to 0.
    dataSize_ = entry.size;
    data_.reset(entry.size);
    return entry;
}

} // namespace loomia::tools::xip
