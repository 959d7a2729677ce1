/*
 * Assembles XIP archives in memory, innermost first: makeCpio writes the file records, makePbzx
 * splits them into xz-compressed chunks, and makeXar wraps members in a xar container whose
 * zlib-compressed XML table of contents locates each one in a heap. makeXip chains the three with
 * the fixed member names Content and Metadata. Compression uses liblzma and zlib, member checksums
 * use OpenSSL's EVP SHA-1, and any compression failure throws.
 */
#include "support/XipBuilder.h"

#include <lzma.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace loomia::test {

namespace {

// Zero-padded to width digits, octal for base 8 and upper-case hexadecimal otherwise: number(420,
// 6, 8) gives 000644.
std::string number(std::uint64_t value, int width, int base) {
    char text[32];
    std::snprintf(text, sizeof text, base == 8 ? "%0*llo" : "%0*llX", width,
                  static_cast<unsigned long long>(value));
    return text;
}

void bigEndian(std::string& out, std::uint64_t value, int bytes) {
    // Writes the lowest `bytes` bytes of value, most significant first; bigEndian(out, 28, 2)
    // appends 00 1C.
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string xzCompress(const std::string& data) {
    // lzma_stream_buffer_bound gives the worst-case output size, so one call suffices; position
    // ends as the count of bytes written, with preset 1 and a CRC-64 check.
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    std::size_t position = 0;
    if (lzma_easy_buffer_encode(
            1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
            reinterpret_cast<std::uint8_t*>(out.data()), &position, out.size()) != LZMA_OK) {
        throw std::runtime_error("xz compression failed");
    }
    out.resize(position);
    return out;
}

std::string sha1Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

} // namespace

std::string zlibCompress(const std::string& data) {
    // size starts as the output capacity and compress2 replaces it with the compressed length,
    // which the resize keeps; level 9 is the strongest.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  data.size(), 9) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.resize(size);
    return out;
}

std::string makeCpio(const std::vector<CpioItem>& items, CpioFormat format) {
    std::string out;
    // Items with inode 0 get 1000, 1001 and so on in order; explicit inodes are kept, so two items
    // may share one to form hard links.
    std::uint64_t nextInode = 1000;
    auto pad4 = [&out] {
        while (out.size() % 4 != 0) {
            out += '\0';
        }
    };
    auto append = [&](const std::string& name, std::uint64_t mode, std::uint64_t inode, std::uint64_t links,
                      std::int64_t mtime, const std::string& data) {
        // The stored name length counts the terminating NUL.
        const std::uint64_t nameSize = name.size() + 1;
        if (format == CpioFormat::odc) {
            // odc: a 76-byte header of octal fields in the order magic, device, inode, mode, uid,
            // gid, links, rdev, mtime, name size, file size, with no padding after name or data.
            out += "070707" + number(1, 6, 8) + number(inode, 6, 8) + number(mode, 6, 8) + number(0, 6, 8) +
                   number(0, 6, 8) + number(links, 6, 8) + number(0, 6, 8) +
                   number(static_cast<std::uint64_t>(mtime), 11, 8) + number(nameSize, 6, 8) +
                   number(data.size(), 11, 8);
            out += name + '\0';
            out += data;
        } else {
            // newc: a 110-byte header of 8-digit hexadecimal fields, with the name and the data
            // each padded to a multiple of 4 from the archive's start; a name "ab" makes 113
            // bytes, padded to 116.
            out += "070701" + number(inode, 8, 16) + number(mode, 8, 16) + number(0, 8, 16) +
                   number(0, 8, 16) + number(links, 8, 16) +
                   number(static_cast<std::uint64_t>(mtime), 8, 16) + number(data.size(), 8, 16) +
                   number(0, 8, 16) + number(1, 8, 16) + number(0, 8, 16) + number(0, 8, 16) +
                   number(nameSize, 8, 16) + number(0, 8, 16);
            out += name + '\0';
            pad4();
            out += data;
            pad4();
        }
    };
    for (const CpioItem& item : items) {
        append(item.name, item.mode, item.inode ? item.inode : nextInode++, item.links, item.mtime,
               item.data);
    }
    // The end-marker record, written in the same format as the items.
    append("TRAILER!!!", 0, 0, 1, 0, "");
    return out;
}

std::string makePbzx(const std::string& payload, std::size_t chunkSize) {
    std::string out = "pbzx";
    // Header: "pbzx" and the chunk size as a 64-bit big-endian number; an empty payload yields
    // just these 12 bytes.
    bigEndian(out, chunkSize, 8);
    for (std::size_t start = 0; start < payload.size(); start += chunkSize) {
        const std::string chunk = payload.substr(start, chunkSize);
        const std::string packed = xzCompress(chunk);
        // A chunk xz cannot shrink goes in raw with both size fields equal, which marks it as
        // stored.
        const bool store = packed.size() >= chunk.size();
        bigEndian(out, chunk.size(), 8);
        bigEndian(out, store ? chunk.size() : packed.size(), 8);
        out += store ? chunk : packed;
    }
    return out;
}

std::string makeXar(const std::vector<XarMemberInput>& members) {
    std::string heap;
    std::string toc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xar>\n <toc>\n"
                      "  <creation-time>2024-01-01T00:00:00</creation-time>\n";
    int id = 1;
    for (const XarMemberInput& member : members) {
        // length and the checksum describe the stored bytes, size the original ones; offset is
        // where the stored bytes begin in the heap.
        const std::string stored = member.zlibEncoded ? zlibCompress(member.data) : member.data;
        toc += "  <file id=\"" + std::to_string(id++) + "\">\n   <data>\n" + "    <length>" +
               std::to_string(stored.size()) + "</length>\n" + "    <offset>" + std::to_string(heap.size()) +
               "</offset>\n" + "    <size>" + std::to_string(member.data.size()) + "</size>\n" +
               "    <encoding style=\"" +
               (member.zlibEncoded ? "application/x-gzip" : "application/octet-stream") + "\"/>\n" +
               (member.checksummed
                    ? "    <archived-checksum style=\"sha1\">" + sha1Hex(stored) + "</archived-checksum>\n"
                    : std::string()) +
               "   </data>\n   <name>" + member.name + "</name>\n   <type>file</type>\n  </file>\n";
        heap += stored;
    }
    toc += " </toc>\n</xar>\n";
    const std::string packedToc = zlibCompress(toc);
    // A 28-byte header: magic 4, header size 2, version 2, compressed and uncompressed table
    // lengths 8 each, checksum algorithm 4.
    std::string out = "xar!";
    bigEndian(out, 28, 2);
    bigEndian(out, 1, 2);
    bigEndian(out, packedToc.size(), 8);
    bigEndian(out, toc.size(), 8);
    bigEndian(out, 0, 4); // no table-of-contents checksum
    return out + packedToc + heap;
}

std::string makeXip(const std::vector<CpioItem>& items, CpioFormat format, std::size_t chunkSize) {
    // Content is neither zlib-encoded nor checksummed; only Metadata carries a SHA-1.
    return makeXar({{"Content", makePbzx(makeCpio(items, format), chunkSize), false},
                    {"Metadata", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", true}});
}

} // namespace loomia::test
