#include "support/Rar4Writer.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>

namespace loomia::test {

namespace {

constexpr std::string_view marker{"Rar!\x1a\x07\x00", 7};
constexpr unsigned char archiveHeader = 0x73;
constexpr unsigned char fileHeader = 0x74;
constexpr unsigned char endBlock = 0x7b;
constexpr std::uint16_t longBlock = 0x8000;      // a data size follows the header
constexpr std::uint16_t directoryFlags = 0x00e0; // the dictionary bits all set
constexpr unsigned char hostUnix = 3;
constexpr unsigned char storeMethod = 0x30;

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::uint32_t crc32Of(std::string_view data) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A block: CRC16 (the low half of the CRC32 of everything after it), type,
// flags, size of the whole header, then the type's fields.
std::string block(unsigned char type, std::uint16_t flags, const std::string& fields) {
    std::string rest;
    rest.push_back(static_cast<char>(type));
    put16(rest, flags);
    put16(rest, static_cast<std::uint16_t>(2 + 1 + 2 + 2 + fields.size()));
    rest += fields;
    std::string out;
    put16(out, static_cast<std::uint16_t>(crc32Of(rest) & 0xffff));
    return out + rest;
}

// MS-DOS date and time, in UTC.
std::uint32_t dosTime(std::uint32_t seconds) {
    const std::time_t time = seconds;
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    return static_cast<std::uint32_t>((parts.tm_year - 80) << 25 | (parts.tm_mon + 1) << 21 |
                                      parts.tm_mday << 16 | parts.tm_hour << 11 | parts.tm_min << 5 |
                                      parts.tm_sec / 2);
}

} // namespace

std::string makeRar4(const std::vector<Rar5Entry>& entries) {
    std::string archive(marker);
    std::string reserved;
    put16(reserved, 0);
    put32(reserved, 0);
    archive += block(archiveHeader, 0, reserved);
    for (const Rar5Entry& entry : entries) {
        const std::string data = entry.directory ? std::string() : entry.data;
        std::string fields;
        put32(fields, static_cast<std::uint32_t>(data.size())); // packed
        put32(fields, static_cast<std::uint32_t>(data.size())); // unpacked
        fields.push_back(static_cast<char>(hostUnix));
        put32(fields, crc32Of(data));
        put32(fields, dosTime(entry.modified));
        fields.push_back(20); // version needed: 2.0
        fields.push_back(static_cast<char>(storeMethod));
        // RAR 4 names separate folders with backslashes on every host.
        std::string name = entry.name;
        std::replace(name.begin(), name.end(), '/', '\\');
        put16(fields, static_cast<std::uint16_t>(name.size()));
        put32(fields, entry.directory ? 040755 : 0100644);
        fields += name;
        archive +=
            block(fileHeader, static_cast<std::uint16_t>(longBlock | (entry.directory ? directoryFlags : 0)),
                  fields);
        archive += data;
    }
    archive += block(endBlock, 0x4000, ""); // 0x4000: always set in end blocks
    return archive;
}

} // namespace loomia::test
