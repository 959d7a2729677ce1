/*
 * Counts the entries of an uncompressed tar file by walking its 512-byte headers with pread,
 * without reading entry data. Each header's checksum and size field are checked, and a pax
 * extended header may replace the size of the next entry. The walk jumps over each entry's data,
 * rounded up to whole blocks. A truncated file, an unknown type or any header it cannot account
 * for gives no count rather than a wrong one.
 */
#include "engine/TarEntryCount.h"

#include "engine/FileDescriptor.h"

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
    // In base-256, the first byte's low six bits start the value and each further byte shifts it
    // left by eight. The check before each shift rejects values that would exceed 64 bits.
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
    // In octal, leading blanks are skipped, then digits are read, then only blanks or NULs may
    // follow. "00000001750 " gives 1000, and a field with no digit is rejected.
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

// The stored checksum is the byte sum of the whole header, with its own eight bytes (148 to 155)
// counted as blanks.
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

// pread keeps no file position. Interrupted reads are retried, while end of file or an error gives
// false.
bool readFully(int fd, unsigned char* data, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The "size" record of a pax extended header, when there is one; empty
// optional inside when absent.  False when the records cannot be followed.
bool paxSize(std::string_view records, std::optional<std::uint64_t>& size) {
    // Each record is "LEN key=value\n", where LEN counts the whole record including its own
    // digits. For example, "12 size=100\n" has length 12 and gives a size of 100.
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
        // Any GNU.sparse record makes the walk fail, so such archives get no count.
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

} // namespace

std::optional<int> countTarEntries(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // A file that cannot be opened or is not a regular file gets no count.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    constexpr std::uint64_t paxLimit = 1 << 20;
    std::uint64_t offset = 0;
    // The size a pax header gives the entry after it (plain values: GCC
    // misjudges an optional kept across loop rounds as uninitialised).
    bool hasNextSize = false;
    std::uint64_t nextSize = 0;
    int count = 0;
    Header header{};
    for (;;) {
        if (!readFully(fd.get(), header.data(), block, offset)) {
            return std::nullopt; // truncated before the end marker
        }
        // The first all-zero block ends the walk, and the entries counted so far are the result.
        if (std::ranges::all_of(header, [](unsigned char c) { return c == 0; })) {
            return count;
        }
        if (!checksumMatches(header)) {
            return std::nullopt;
        }
        std::optional<std::uint64_t> size = numberField(header, 124, 12);
        if (!size) {
            return std::nullopt;
        }
        const char type = static_cast<char>(header[156]);
        switch (type) {
        // A pax header is not counted itself. Its "size" record applies to the next counted entry,
        // and a pax header without one clears any earlier pending size.
        case 'x': {
            if (*size > paxLimit) {
                return std::nullopt;
            }
            std::vector<char> records(*size);
            std::optional<std::uint64_t> recorded;
            if (!readFully(fd.get(), reinterpret_cast<unsigned char*>(records.data()), records.size(),
                           offset + block) ||
                !paxSize(std::string_view(records.data(), records.size()), recorded)) {
                return std::nullopt;
            }
            hasNextSize = recorded.has_value();
            nextSize = recorded.value_or(0);
            break;
        }
        // Global pax headers and GNU long-name and long-link headers are not counted. Their data
        // is skipped by their own size, and a pending pax size stays in place for the entry after
        // them.
        case 'g':
        case 'L':
        case 'K':
            break;
        // Each regular, old-style or contiguous file counts once, and a pending pax size replaces
        // its header's size.
        case '0':
        case '\0':
        case '7':
            if (hasNextSize) {
                size = nextSize;
            }
            hasNextSize = false;
            ++count;
            break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
            // Links, devices, folders and FIFOs carry no data here.
            if (*size != 0 || (hasNextSize && nextSize != 0)) {
                return std::nullopt;
            }
            hasNextSize = false;
            ++count;
            break;
        default:
            return std::nullopt;
        }
        // Data is rounded up to whole blocks: a size of 1000 takes 1024 bytes, so the next header
        // lies at offset + 512 + 1024. Comparing data with fileSize first keeps the sum from
        // overflowing.
        const std::uint64_t data = (*size + block - 1) / block * block;
        if (data > fileSize || offset + block + data > fileSize) {
            return std::nullopt;
        }
        offset += block + data;
        // The walk stops before count could leave the int range.
        if (count == INT32_MAX) {
            return std::nullopt;
        }
    }
}

} // namespace loomia
