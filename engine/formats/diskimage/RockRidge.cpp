/*
 * Decides whether an ISO 9660 image has Rock Ridge entries by reading it directly at fixed
 * offsets. It walks the volume descriptors from sector 16 to the first primary one. It then
 * follows that descriptor's root directory record to the root directory's first record and scans
 * the System Use entries after that record's name. A short read, a missing "CD001" identifier or
 * the set terminator ends the search with false.
 */
#include "engine/formats/diskimage/RockRidge.h"

#include "engine/files/ReadAt.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace loomia {

namespace {

// Descriptors are 2048-byte sectors starting at sector 16; at most 32 are tried, so a set without
// a primary descriptor cannot keep the scan going.
constexpr std::uint64_t sectorSize = 2048;
constexpr std::uint64_t firstDescriptor = 16 * sectorSize;
constexpr int descriptorsLooked = 32;

std::uint32_t little32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The System Use area of a directory record: after the name, which is
// padded to an even length of name and length byte.
bool rockRidgeEntries(const unsigned char* record, std::size_t recordLength) {
    const std::size_t nameLength = record[32];
    // For example, the root's own record has a one-byte name; 1 is odd, so there is no pad byte
    // and the entries start at 33 + 1 = 34.
    std::size_t at = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    bool sharing = false;
    while (at + 4 <= recordLength) {
        const unsigned char* entry = record + at;
        const std::size_t length = entry[2];
        // Each entry starts with a two-letter signature and its total length; a length under 4, or
        // one reaching past the record, stops the scan instead of looping or overrunning.
        if (length < 4 || at + length > recordLength) {
            break;
        }
        const auto is = [entry](const char* signature) { return std::memcmp(entry, signature, 2) == 0; };
        if (is("SP") && length >= 7 && entry[4] == 0xBE && entry[5] == 0xEF) {
            sharing = true;
        } else if (sharing && (is("RR") || is("PX") || is("NM"))) {
            return true;
        } else if (is("ST")) {
            break;
        }
        at += length;
    }
    return false;
}

} // namespace

bool hasRockRidge(const std::filesystem::path& image) {
    const FileDescriptor file(::open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        return false;
    }
    std::array<unsigned char, sectorSize> descriptor{};
    for (int k = 0; k < descriptorsLooked; ++k) {
        if (!readFullyAt(file.get(), descriptor.data(), descriptor.size(),
                         firstDescriptor + k * sectorSize) ||
            std::memcmp(descriptor.data() + 1, "CD001", 5) != 0 || descriptor[0] == 255) {
            return false;
        }
        if (descriptor[0] != 1) {
            continue; // a boot record or a supplementary (Joliet) descriptor
        }
        // These are the little-endian halves of both-endian fields: the logical block size here,
        // and the root's extent location below. The 255 bytes read cover any record, whose length
        // is a single byte.
        const std::uint64_t blockSize = std::uint64_t{descriptor[128]} | std::uint64_t{descriptor[129]} << 8;
        const unsigned char* root = descriptor.data() + 156;
        std::array<unsigned char, 256> self{};
        if (blockSize == 0 ||
            !readFullyAt(file.get(), self.data(), 255, std::uint64_t{little32(root + 2)} * blockSize)) {
            return false;
        }
        const std::size_t recordLength = self[0];
        return recordLength >= 34 && rockRidgeEntries(self.data(), recordLength);
    }
    return false;
}

} // namespace loomia
