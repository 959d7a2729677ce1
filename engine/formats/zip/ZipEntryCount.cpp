/*
 * Reads the tail of a regular file to find the ZIP end-of-central-directory record and returns the
 * entry count it states. zipEntryCount reads at most the last 22 + 65535 bytes and scans them
 * backwards for a "PK\5\6" record. If that record has a saturated field, zip64Directory replaces
 * its values with those from the ZIP64 end record, found through the locator just before it. The
 * count is returned only if the directory fits before the record that describes it and is large
 * enough for that many 46-byte headers.
 */
#include "engine/formats/zip/ZipEntryCount.h"

#include "engine/files/ReadAt.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace loomia {

namespace {

constexpr std::size_t endRecordSize = 22;
constexpr std::size_t longestComment = 0xFFFF;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::size_t zip64EndRecordSize = 56;
// The fixed part of one central directory header.
constexpr std::uint64_t centralHeaderSize = 46;

// Builds the value little-endian by starting from the highest byte: {0x34, 0x12} with count 2
// gives 0x1234.
std::uint64_t little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool signatureAt(const unsigned char* bytes, unsigned char third, unsigned char fourth) {
    return bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == third && bytes[3] == fourth;
}

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t endsBefore = 0; // where the record that describes it starts
};

// The ZIP64 end record the locator in front of the end record points at.
std::optional<Directory> zip64Directory(int fd, std::uint64_t endRecordAt) {
    // The locator sits directly before the end record, so fewer bytes than that cannot hold one,
    // and the subtraction below would wrap.
    if (endRecordAt < zip64LocatorSize) {
        return std::nullopt;
    }
    unsigned char locator[zip64LocatorSize];
    if (!readFullyAt(fd, locator, sizeof locator, endRecordAt - zip64LocatorSize) ||
        !signatureAt(locator, 6, 7)) {
        return std::nullopt;
    }
    const std::uint64_t recordAt = little(locator + 8, 8);
    unsigned char record[zip64EndRecordSize];
    // The ZIP64 record must start no later than the locator that points at it.
    if (recordAt > endRecordAt - zip64LocatorSize || !readFullyAt(fd, record, sizeof record, recordAt) ||
        !signatureAt(record, 6, 6)) {
        return std::nullopt;
    }
    // The ZIP64 record holds entries at 32, directory size at 40 and offset at 48; endsBefore
    // becomes the record's own position.
    return Directory{little(record + 32, 8), little(record + 40, 8), little(record + 48, 8), recordAt};
}

} // namespace

std::optional<std::size_t> zipEntryCount(const std::filesystem::path& archive) {
    // Opened without waiting and read only as a regular file (see readPrefix).
    const FileDescriptor fd(::open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < endRecordSize) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // A 100-byte file is read whole from offset 0, while a 1 MB file has only its last 65557 bytes
    // read.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, endRecordSize + longestComment);
    std::vector<unsigned char> tail(tailSize);
    if (!readFullyAt(fd.get(), tail.data(), tail.size(), fileSize - tailSize)) {
        return std::nullopt;
    }
    // The last end record whose comment reaches exactly to the file's end.
    for (std::size_t at = tail.size() - endRecordSize + 1; at-- > 0;) {
        const unsigned char* record = tail.data() + at;
        // The scan runs from the last position where 22 bytes fit toward the start, so the match
        // nearest the end wins; the comment length at offset 20 must end exactly at the file's
        // end.
        if (!signatureAt(record, 5, 6) || at + endRecordSize + little(record + 20, 2) != tail.size()) {
            continue;
        }
        const std::uint64_t recordAt = fileSize - tailSize + at;
        Directory directory{little(record + 10, 2), little(record + 12, 4), little(record + 16, 4), recordAt};
        // If the locator or ZIP64 record is missing, the 32-bit values stay and the checks below
        // judge them.
        if (directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF) {
            if (const auto wide = zip64Directory(fd.get(), recordAt)) {
                directory = *wide;
            }
        }
        // The order keeps the subtraction from wrapping: with endsBefore 1000 and size 460, offset
        // may reach 540 and entries 10.
        if (directory.size > directory.endsBefore ||
            directory.offset > directory.endsBefore - directory.size ||
            directory.entries > directory.size / centralHeaderSize) {
            return std::nullopt;
        }
        return directory.entries;
    }
    return std::nullopt;
}

} // namespace loomia
