#pragma once

#include "tools/unshieldv3/DosDateTime.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace loomia::tools {

// The InstallShield 3 archive layout this tool reads.  All numbers are
// little-endian; offsets are from the start of the file.
//
// Header (the data area follows it at offset 255):
//    0  8 bytes  signature 13 5D 65 8C 3A 01 02 00
//   10  u16      multi-volume flag
//   12  u16      number of file records
//   14  u16,u16  DOS date and time of the archive
//   18  u32      sum of the compressed sizes
//   22  u32      sum of the original sizes
//   30  u8,u8    volume count, volume number
//   41  u32      offset of the table of contents
//   49  u16      number of folder records
//   51  u32      offset of the first file record (the writer sets it; the
//                reader relies on the records being back to back instead)
//   other bytes up to 255 are not used here
//
// The table of contents holds the folder records, then the file records,
// each record padded to the size it states:
//   folder record:  u16 file count, u16 record size (>= 6), u16 name length,
//                   name (CP1252, "\" between levels, empty for the top)
//   file record:    u8 last volume, u16 folder index, u32 original size,
//                   u32 compressed size, u32 data offset, u16 DOS date,
//                   u16 DOS time, u32 (unused), u16 record size (>= 30),
//                   u8 attributes, u8 split flag, u8 (unused),
//                   u8 first volume, u8 name length, name (CP1252)
// Attribute bit 0x10 marks data stored as is; all other data is one PKWARE
// DCL "implode" stream.  A file's path is its folder's name, "\", its name.
inline constexpr std::uint8_t is3Signature[8] = {0x13, 0x5D, 0x65, 0x8C, 0x3A, 0x01, 0x02, 0x00};
inline constexpr std::size_t is3HeaderSize = 255;
inline constexpr std::size_t is3FolderRecordMinimum = 6;
inline constexpr std::size_t is3FileRecordMinimum = 30;
inline constexpr std::uint8_t is3StoredAttribute = 0x10;

struct Is3Member {
    // The checked path; nothing when it could leave the target (then the
    // member is listed but never extracted).
    std::optional<std::vector<std::string>> pieces;
    std::string path; // UTF-8, "/" between levels
    std::uint32_t size = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t offset = 0;
    DosDateTime modified;
    bool stored = false;
    bool split = false;

    std::span<const std::uint8_t> data(std::span<const std::uint8_t> archive) const {
        return archive.subspan(offset, compressedSize);
    }
};

// Every file of the archive, in the order of its records.  Throws ToolError
// when the archive is malformed: signature, truncation, records or data
// outside the file, a folder index out of range.
std::vector<Is3Member> readIs3Members(std::span<const std::uint8_t> archive);

} // namespace loomia::tools
