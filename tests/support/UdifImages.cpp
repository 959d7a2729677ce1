/*
 * Writes minimal UDIF disk images in memory for tests: the partition's bytes, then an XML property
 * list whose single blkx entry carries a base64 block table, then a 512-byte trailer. The two
 * public builders only choose the chunk list and the data fork, and image() lays out the table and
 * trailer around them. Every multi-byte field goes through BigEndian, and no checksum is computed
 * anywhere.
 */
#include "support/UdifImages.h"

#include <vector>

namespace loomia::test {

namespace {

class BigEndian {
public:
    // Most significant byte first: 0x01020304 appends bytes 01 02 03 04.
    void u32(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    void u64(std::uint64_t value) {
        u32(static_cast<std::uint32_t>(value >> 32));
        u32(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    }
    void zeros(std::size_t count) { bytes.append(count, '\0'); }
    std::string bytes;
};

// Standard alphabet with '=' padding, so two input bytes give three letters and one '='. A newline
// follows every 64 letters: out grows by four per group, so after 16 groups its size is 64, the
// newline makes 65, and the next break falls at 129, again 64 modulo 65.
std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto at = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0U;
        };
        const std::uint32_t group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        if (out.size() % 65 == 64) {
            out += '\n';
        }
    }
    return out;
}

struct Chunk {
    std::uint32_t type;
    std::uint64_t firstSector;
    std::uint64_t sectors;
    std::uint64_t offset; // in the data fork
    std::uint64_t length;
};

constexpr std::uint64_t sectorSize = 512;

// The image: the data fork, the property list with the partition's block
// table, the trailer.
std::string image(const std::string& data, const std::vector<Chunk>& chunks, std::uint64_t sectors) {
    // The table is 204 bytes of header plus 40 bytes per entry; with one chunk and the closing
    // entry that is 284 bytes before base64.
    BigEndian table;
    table.bytes += "mish";
    table.u32(1);
    table.u64(0);
    table.u64(sectors);
    table.u64(0);
    table.u32(2048);
    table.u32(0);
    table.zeros(24);
    table.zeros(136); // no checksum
    // The count includes the closing entry written after the loop, so an image without chunks
    // still declares one entry.
    table.u32(static_cast<std::uint32_t>(chunks.size() + 1));
    for (const Chunk& chunk : chunks) {
        table.u32(chunk.type);
        table.u32(0);
        table.u64(chunk.firstSector);
        table.u64(chunk.sectors);
        table.u64(chunk.offset);
        table.u64(chunk.length);
    }
    // Closing entry of type 0xFFFFFFFF placed at sector `sectors`, just after the partition,
    // pointing at the end of the data fork.
    table.u32(0xFFFFFFFF);
    table.u32(0);
    table.u64(sectors);
    table.u64(0);
    table.u64(data.size());
    table.u64(0);

    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            "<key>resource-fork</key>\n<dict>\n<key>blkx</key>\n<array>\n<dict>\n"
                            "<key>Attributes</key>\n<string>0x0050</string>\n"
                            "<key>CFName</key>\n<string>disk image (Apple_HFS : 0)</string>\n"
                            "<key>Data</key>\n<data>\n" +
                            base64(table.bytes) +
                            "\n</data>\n<key>ID</key>\n<string>0</string>\n"
                            "<key>Name</key>\n<string>disk image (Apple_HFS : 0)</string>\n"
                            "</dict>\n</array>\n</dict>\n</dict>\n</plist>\n";
    // The trailer comes to exactly 512 bytes: 16 of magic and three 32-bit fields, 48 of further
    // fields, 152 zeros, 16 for the property list's place, 256 zeros, then 4 + 8 + 12.
    BigEndian koly;
    koly.bytes += "koly";
    koly.u32(4);
    koly.u32(512);
    koly.u32(1);
    koly.u64(0);
    koly.u64(0);
    koly.u64(data.size());
    koly.u64(0);
    koly.u64(0);
    koly.u32(1);
    koly.u32(1);
    koly.zeros(16);  // identifier
    koly.zeros(136); // no data checksum
    // The property list begins right after the data fork, since the result is data, then xml, then
    // the trailer.
    koly.u64(data.size());
    koly.u64(xml.size());
    koly.zeros(120);
    koly.zeros(136); // no master checksum
    koly.u32(1);
    koly.u64(sectors);
    koly.zeros(12);
    return data + xml + koly.bytes;
}

} // namespace

std::string makeZeroFillImage(std::uint64_t bytes) {
    // 1 << 20 sectors of 512 bytes keep each chunk at most 512 MiB; 1 GiB plus 512 bytes gives
    // 2,097,153 sectors split into chunks of 1,048,576, 1,048,576 and 1 sectors.
    constexpr std::uint64_t chunkSectors = 1 << 20; // 512 MiB
    // Bytes past the last whole sector are dropped by the division; zero bytes give no chunks at
    // all.
    const std::uint64_t sectors = bytes / sectorSize;
    std::vector<Chunk> chunks;
    for (std::uint64_t first = 0; first < sectors; first += chunkSectors) {
        // Each zero-fill chunk has offset and length 0, so the data fork stays empty however large
        // the partition.
        chunks.push_back({0x00000000, first, std::min(chunkSectors, sectors - first), 0, 0});
    }
    return image("", chunks, sectors);
}

std::string makeRawImage(const std::string& partition) {
    std::string data = partition;
    // Pads to a whole sector: 1000 bytes get (512 - 488) % 512 = 24 zeros and make 2 sectors; the
    // outer modulo adds nothing to a length already a multiple of 512, including 0.
    data.append((sectorSize - data.size() % sectorSize) % sectorSize, '\0');
    const std::uint64_t sectors = data.size() / sectorSize;
    // A single type-1 chunk covers every sector and reads the padded data from offset 0.
    return image(data, {{0x00000001, 0, sectors, 0, data.size()}}, sectors);
}

} // namespace loomia::test
