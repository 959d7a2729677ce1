#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::tools {

// One entry header of an Apple Archive:
//   "AA01" (or the older "YAA1"), u16 header size (all of it, magic included),
//   then fields back to back.  A field is a three-letter key and a subtype
//   letter, then its value, little-endian:
//     '*'            flag, no value
//     '1' '2' '4' '8' unsigned integer of that many bytes
//     'P'            text: u16 length, bytes
//     'F' 'G' 'H' 'I' 'J'  hash of 4, 20, 32, 48, 64 bytes
//     'S' 'T'        time: u64 seconds, plus u32 nanoseconds for 'T'
//     'A' 'B' 'C'    blob: u16, u32 or u64 size; the blob's bytes follow the
//                    header, blobs in the order of their fields
// Keys used here: TYP (u8 entry type letter: 'D' folder, 'F' file, 'L' link),
// PAT (path, "/" between levels, empty for the archived folder itself),
// LNK (link text), UID, GID, MOD (permission bits), MTM (modification time),
// DAT (the file's contents, a blob).
enum class AaFieldType { flag, number, text, hash, time, blob };

struct AaField {
    std::string key; // three characters
    AaFieldType type = AaFieldType::number;
    std::uint64_t number = 0; // integer, blob size, or seconds of a time
    std::uint32_t nanoseconds = 0;
    std::string bytes; // text or hash bytes
};

struct AaHeader {
    std::vector<AaField> fields;

    const AaField* find(std::string_view key) const;
    // Bytes of all blobs following this header.
    std::uint64_t payloadSize() const;
};

inline constexpr std::size_t aaPrefixSize = 6; // magic and size
bool isAaMagic(std::span<const std::uint8_t> bytes);

// Parses a whole header (prefix included).  Throws ToolError when a field is
// unknown or runs past the stated size.
AaHeader decodeAaHeader(std::span<const std::uint8_t> bytes);
// Encodes with the smallest subtype for each integer and blob.  Throws
// ToolError when the header would exceed 65535 bytes.
std::string encodeAaHeader(const AaHeader& header);

// Building blocks for writers.
AaField aaNumber(std::string key, std::uint64_t value);
AaField aaText(std::string key, std::string value);
AaField aaTime(std::string key, std::int64_t seconds, std::uint32_t nanoseconds);
AaField aaBlob(std::string key, std::uint64_t size);

} // namespace loomia::tools
