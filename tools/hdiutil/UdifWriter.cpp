#include "UdifWriter.h"

#include "Interruption.h"
#include "PropertyList.h"
#include "tools/toolsupport/DescriptorIo.h"
#include "tools/toolsupport/ToolError.h"

#include <sys/random.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <vector>

namespace loomia::tools::hdiutil {

namespace {

constexpr std::uint64_t sectorSize = 512;
// 1 MiB of the raw image per compressed chunk: small enough to seek cheaply,
// large enough for zlib to work well.
constexpr std::uint64_t chunkSectors = 2048;
constexpr std::uint32_t chunkZlib = 0x80000005;
constexpr std::uint32_t chunkRaw = 0x00000001;
constexpr std::uint32_t chunkEnd = 0xFFFFFFFF;
constexpr std::uint32_t checksumCrc32 = 2;
// Fast like the usual UDZO default; images are mostly already-packed data.
constexpr int zlibLevel = 1;

class BigEndianBuffer {
public:
    void u32(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    void u64(std::uint64_t value) {
        u32(static_cast<std::uint32_t>(value >> 32));
        u32(static_cast<std::uint32_t>(value));
    }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void raw(const void* data, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    }
    // A checksum record: type, size in bits, then 32 words of which the first holds the CRC.
    void crc32Checksum(std::uint32_t crc) {
        u32(checksumCrc32);
        u32(32);
        u32(crc);
        zeros(31 * 4);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

struct Chunk {
    std::uint32_t type;
    std::uint64_t firstSector;
    std::uint64_t sectorCount;
    std::uint64_t offset;
    std::uint64_t length;
};

std::uint32_t crcOf(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(size)));
}

std::vector<std::uint8_t> blockTable(const std::vector<Chunk>& chunks, std::uint64_t sectors,
                                     std::uint32_t crc, std::uint64_t dataEnd) {
    BigEndianBuffer table;
    table.raw("mish", 4);
    table.u32(1);            // version
    table.u64(0);            // first sector of the partition
    table.u64(sectors);      // its sector count
    table.u64(0);            // data offset
    table.u32(chunkSectors); // buffers needed to decompress one chunk
    table.u32(0);            // block descriptor number
    table.zeros(24);
    table.crc32Checksum(crc);
    table.u32(static_cast<std::uint32_t>(chunks.size() + 1));
    for (const Chunk& chunk : chunks) {
        table.u32(chunk.type);
        table.u32(0); // comment
        table.u64(chunk.firstSector);
        table.u64(chunk.sectorCount);
        table.u64(chunk.offset);
        table.u64(chunk.length);
    }
    table.u32(chunkEnd);
    table.u32(0);
    table.u64(sectors);
    table.u64(0);
    table.u64(dataEnd);
    table.u64(0);
    return table.bytes();
}

std::array<std::uint8_t, 16> randomIdentifier() {
    std::array<std::uint8_t, 16> id{};
    if (::getrandom(id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        failWithErrno("getrandom");
    }
    return id;
}

std::vector<std::uint8_t> trailer(std::uint64_t dataLength, std::uint32_t dataCrc, std::uint64_t xmlOffset,
                                  std::uint64_t xmlLength, std::uint32_t masterCrc, std::uint64_t sectors) {
    BigEndianBuffer koly;
    koly.raw("koly", 4);
    koly.u32(4);   // version
    koly.u32(512); // header size
    koly.u32(1);   // flags: flattened
    koly.u64(0);   // running data fork offset
    koly.u64(0);   // data fork offset
    koly.u64(dataLength);
    koly.u64(0); // resource fork offset
    koly.u64(0); // resource fork length
    koly.u32(1); // segment number
    koly.u32(1); // segment count
    const auto id = randomIdentifier();
    koly.raw(id.data(), id.size());
    koly.crc32Checksum(dataCrc);
    koly.u64(xmlOffset);
    koly.u64(xmlLength);
    koly.zeros(120);
    koly.crc32Checksum(masterCrc);
    koly.u32(1); // image variant: device image
    koly.u64(sectors);
    koly.zeros(12);
    return koly.bytes();
}

} // namespace

void writeUdif(int rawFd, int outFd, const std::string& partitionName) {
    std::vector<std::uint8_t> buffer(chunkSectors * sectorSize);
    std::vector<std::uint8_t> packed(::compressBound(buffer.size()));
    std::vector<Chunk> chunks;
    std::uint64_t sectors = 0;
    std::uint64_t offset = 0;
    std::uint32_t rawCrc = crcOf(0, nullptr, 0);
    std::uint32_t dataCrc = rawCrc;

    for (;;) {
        stopIfInterrupted();
        std::size_t got = readUpTo(rawFd, buffer, "read");
        if (got == 0) {
            break;
        }
        // A raw image that does not end on a sector boundary is padded with zeros.
        const std::size_t padded = (got + sectorSize - 1) / sectorSize * sectorSize;
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer.begin() + static_cast<std::ptrdiff_t>(padded), 0);
        got = padded;
        rawCrc = crcOf(rawCrc, buffer.data(), got);

        uLongf packedSize = packed.size();
        if (::compress2(packed.data(), &packedSize, buffer.data(), got, zlibLevel) != Z_OK) {
            throw ToolError("zlib compression failed");
        }
        // Data that does not shrink is stored as it is.
        const bool compressed = packedSize < got;
        const std::uint8_t* data = compressed ? packed.data() : buffer.data();
        const std::size_t length = compressed ? packedSize : got;
        writeAll(outFd, std::span(data, length), "write");
        dataCrc = crcOf(dataCrc, data, length);

        const std::uint64_t count = got / sectorSize;
        chunks.push_back({compressed ? chunkZlib : chunkRaw, sectors, count, offset, length});
        sectors += count;
        offset += length;
        if (got < buffer.size()) {
            break;
        }
    }
    if (sectors == 0) {
        throw ToolError("the image is empty");
    }

    const std::vector<std::uint8_t> table = blockTable(chunks, sectors, rawCrc, offset);
    const std::string xml = udifPropertyList({{partitionName, "0", table}});
    writeAll(outFd, std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()), "write");

    // The master checksum covers the partitions' checksums, in order.
    const std::uint8_t crcBytes[4] = {
        static_cast<std::uint8_t>(rawCrc >> 24), static_cast<std::uint8_t>(rawCrc >> 16),
        static_cast<std::uint8_t>(rawCrc >> 8), static_cast<std::uint8_t>(rawCrc)};
    const std::uint32_t masterCrc = crcOf(crcOf(0, nullptr, 0), crcBytes, sizeof crcBytes);
    const std::vector<std::uint8_t> koly = trailer(offset, dataCrc, offset, xml.size(), masterCrc, sectors);
    writeAll(outFd, koly, "write");
}

} // namespace loomia::tools::hdiutil
