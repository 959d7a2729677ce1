#include "engine/formats/tar/TarEntryCount.h"

#include "engine/files/ReadAt.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

namespace loomia {

namespace {

constexpr std::size_t block = 512;
using Header = std::array<unsigned char, block>;

// An octal field (blanks and NULs around the digits), or base-256 when the
// first byte has its high bit set.
std::optional<std::uint64_t> numberField(const Header& header, std::size_t offset, std::size_t length) {
    if ((header[offset] & 0x80) != 0) {
        std::uint64_t value = header[offset] & 0x3F;
        for (std::size_t i = 1; i < length; ++i) {
            if (value >> 55 != 0) {
                return std::nullopt;
            }
            value = (value << 8) | header[offset + i];
        }
        return value;
    }
    std::size_t i = offset;
    const std::size_t end = offset + length;
    while (i < end && header[i] == ' ') {
        ++i;
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (; i < end && header[i] >= '0' && header[i] <= '7'; ++i) {
        if (value >> 60 != 0) {
            return std::nullopt;
        }
        value = value * 8 + (header[i] - '0');
        digits = true;
    }
    for (; i < end; ++i) {
        if (header[i] != ' ' && header[i] != '\0') {
            return std::nullopt;
        }
    }
    return digits ? std::optional(value) : std::nullopt;
}

bool checksumMatches(const Header& header) {
    const std::optional<std::uint64_t> stored = numberField(header, 148, 8);
    if (!stored) {
        return false;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < block; ++i) {
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    }
    return sum == *stored;
}

// The "size" record of a pax extended header, when there is one; empty
// optional inside when absent.  False when the records cannot be followed.
bool paxSize(std::string_view records, std::optional<std::uint64_t>& size) {
    while (!records.empty()) {
        std::size_t length = 0;
        std::size_t i = 0;
        for (; i < records.size() && records[i] >= '0' && records[i] <= '9'; ++i) {
            length = length * 10 + static_cast<std::size_t>(records[i] - '0');
            if (length > records.size()) {
                return false;
            }
        }
        if (i == 0 || i >= records.size() || records[i] != ' ' || length <= i + 1 ||
            length > records.size()) {
            return false;
        }
        const std::string_view record = records.substr(i + 1, length - i - 2); // without the line feed
        if (record.starts_with("GNU.sparse")) {
            return false;
        }
        if (record.starts_with("size=")) {
            std::uint64_t value = 0;
            for (const char c : record.substr(5)) {
                if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) {
                    return false;
                }
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
            }
            size = value;
        }
        records.remove_prefix(length);
    }
    return true;
}

// The size a pax header gives the entry after it (plain values: GCC
// misjudges an optional kept across loop rounds as uninitialised).
struct NextSize {
    bool known = false;
    std::uint64_t value = 0;
};

// Reads the records of a pax header of `size` bytes at offset into next.
bool readPaxRecords(int fd, std::uint64_t size, std::uint64_t offset, NextSize& next) {
    constexpr std::uint64_t paxLimit = 1 << 20;
    if (size > paxLimit) {
        return false;
    }
    std::vector<char> records(size);
    std::optional<std::uint64_t> recorded;
    if (!readFullyAt(fd, reinterpret_cast<unsigned char*>(records.data()), records.size(), offset) ||
        !paxSize(std::string_view(records.data(), records.size()), recorded)) {
        return false;
    }
    next.known = recorded.has_value();
    next.value = recorded.value_or(0);
    return true;
}

// Follows the header at offset by its type: a pax header sets next, an
// entry takes next's size as its data size and counts.  False when the
// archive cannot be followed.
bool followHeader(int fd, const Header& header, std::uint64_t offset, std::uint64_t& size, NextSize& next,
                  int& count) {
    switch (static_cast<char>(header[156])) {
    case 'x':
        return readPaxRecords(fd, size, offset + block, next);
    case 'g':
    case 'L':
    case 'K':
        return true;
    case '0':
    case '\0':
    case '7':
        if (next.known) {
            size = next.value;
        }
        next.known = false;
        ++count;
        return true;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
        // Links, devices, folders and FIFOs carry no data here.
        if (size != 0 || (next.known && next.value != 0)) {
            return false;
        }
        next.known = false;
        ++count;
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<int> countTarEntries(const std::filesystem::path& file, int at) {
    const FileDescriptor fd(::openat(at, file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t offset = 0;
    NextSize next;
    int count = 0;
    Header header{};
    for (;;) {
        if (!readFullyAt(fd.get(), header.data(), block, offset)) {
            return std::nullopt; // truncated before the end marker
        }
        if (std::ranges::all_of(header, [](unsigned char c) { return c == 0; })) {
            return count;
        }
        if (!checksumMatches(header)) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> field = numberField(header, 124, 12);
        if (!field) {
            return std::nullopt;
        }
        std::uint64_t size = *field;
        if (!followHeader(fd.get(), header, offset, size, next, count)) {
            return std::nullopt;
        }
        const std::uint64_t data = (size + block - 1) / block * block;
        if (data > fileSize || offset + block + data > fileSize) {
            return std::nullopt;
        }
        offset += block + data;
        if (count == INT32_MAX) {
            return std::nullopt;
        }
    }
}

} // namespace loomia
