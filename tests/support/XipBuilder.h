#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loomia::test {

// Writes small XIP archives for tests: a cpio archive (odc or newc), packed
// into a pbzx stream of xz chunks, stored as the "Content" member of a xar
// container with a zlib-compressed XML table of contents.  No signature.

struct CpioItem {
    std::string name;
    mode_t mode = 0100644; // type and permission bits
    std::string data;      // file bytes or link target
    std::int64_t mtime = 1600000000;
    std::uint64_t inode = 0; // 0: a fresh one
    std::uint64_t links = 1;
};

enum class CpioFormat { odc, newc };

std::string makeCpio(const std::vector<CpioItem>& items, CpioFormat format);

// chunkSize bytes of payload per chunk; a chunk that xz cannot shrink is
// stored as it is, as real writers do.
std::string makePbzx(const std::string& payload, std::size_t chunkSize = 1 << 16);

struct XarMemberInput {
    std::string name;
    std::string data;
    bool zlibEncoded = false; // "application/x-gzip" instead of stored
    bool checksummed = true;  // a SHA-1 "archived-checksum" of the stored bytes
};

std::string makeXar(const std::vector<XarMemberInput>& members);

// A whole XIP archive of those items.
std::string makeXip(const std::vector<CpioItem>& items, CpioFormat format = CpioFormat::odc,
                    std::size_t chunkSize = 1 << 16);

// zlib (RFC 1950) compression of data.
std::string zlibCompress(const std::string& data);

} // namespace loomia::test
