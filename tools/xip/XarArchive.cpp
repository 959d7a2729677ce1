/*
 * Opens a xar file, checks its fixed header and inflates the table of contents into an XmlElement
 * tree. member() finds a top-level file entry in that tree and checks its range against the heap.
 * open() builds a source for that range, wrapped in a checksum check when a style is given and in
 * an inflater for gzip encoding. The sources are made from the raw descriptor of fd_.
 */
#include "XarArchive.h"

#include "ChecksumSource.h"
#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace loomia::tools::xip {

namespace {

// The bytes read for the size fields below; a larger stated header is skipped by starting the
// table at headerSize.
constexpr std::size_t fixedHeaderSize = 28;
// The table of contents is read whole; no real one comes near this.
constexpr std::uint64_t maxTocSize = 256ull << 20;
// Inflating gives at most 1032 bytes per packed byte, so a larger stated size is
// damage: found before the buffer for it is allocated.
constexpr std::uint64_t maxInflateRatio = 1032;

std::uint64_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// Only plain decimal digits pass, so a sign, a space or hex text fails. stoull still throws above
// 64 bits, for example on twenty nines.
std::uint64_t number(const XmlElement& parent, std::string_view name) {
    const XmlElement* item = parent.child(name);
    if (!item || item->text.empty() || item->text.find_first_not_of("0123456789") != std::string::npos) {
        throw ToolError("table of contents: missing or bad <" + std::string(name) + ">");
    }
    try {
        return std::stoull(item->text);
    } catch (const std::exception&) {
        throw ToolError("table of contents: bad <" + std::string(name) + ">");
    }
}

} // namespace

XarArchive::XarArchive(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_) {
        failWithErrno(path.string());
    }
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) {
        failWithErrno(path.string());
    }
    fileSize_ = static_cast<std::uint64_t>(info.st_size);

    std::uint8_t header[fixedHeaderSize];
    // A file shorter than 28 bytes gives a short pread and is reported as no xar file.
    if (::pread(fd_.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::string_view(reinterpret_cast<const char*>(header), 4) != "xar!") {
        throw ToolError("not a XIP archive (no xar header)");
    }
    const std::uint64_t headerSize = bigEndian(header + 4, 2);
    const std::uint64_t tocPacked = bigEndian(header + 8, 8);
    const std::uint64_t tocSize = bigEndian(header + 16, 8);
    // tocPacked is compared with fileSize_ before the sum is formed, so the sum cannot overflow.
    // The stated size must also be reachable: 100 packed bytes allow at most 103200 unpacked ones.
    if (headerSize < fixedHeaderSize || tocPacked == 0 || tocPacked > fileSize_ ||
        headerSize + tocPacked > fileSize_ || tocSize == 0 || tocSize > maxTocSize ||
        tocSize > tocPacked * maxInflateRatio) {
        throw ToolError("damaged xar header");
    }
    // The heap follows the packed table directly; member offsets count from here.
    heapStart_ = headerSize + tocPacked;

    InflateSource toc(std::make_unique<FileRangeSource>(fd_.get(), headerSize, tocPacked));
    // Exactly tocSize bytes are requested; a table that inflates to fewer fails in readExact.
    std::string xml(tocSize, '\0');
    readExact(toc, reinterpret_cast<std::uint8_t*>(xml.data()), xml.size(), "the table of contents");
    toc_ = parseXml(xml);
    if (toc_.name != "xar" || !toc_.child("toc")) {
        throw ToolError("table of contents: no <toc> element");
    }
}

XarMember XarArchive::member(std::string_view name) const {
    // The constructor has ensured <toc> exists. Only its direct children are searched, and the
    // first one with a matching name wins.
    for (const XmlElement& file : toc_.child("toc")->children) {
        const XmlElement* fileName = file.child("name");
        if (file.name != "file" || !fileName || fileName->text != name) {
            continue;
        }
        const XmlElement* data = file.child("data");
        if (!data) {
            throw ToolError("member " + std::string(name) + " has no data");
        }
        XarMember result;
        result.offset = number(*data, "offset");
        result.length = number(*data, "length");
        const XmlElement* encoding = data->child("encoding");
        // Without an <encoding> style, the data is taken as stored.
        result.encoding = encoding && encoding->attributes.contains("style")
                              ? encoding->attributes.at("style")
                              : "application/octet-stream";
        if (const XmlElement* checksum = data->child("archived-checksum")) {
            result.checksumStyle =
                checksum->attributes.contains("style") ? checksum->attributes.at("style") : "";
            result.checksum = checksum->text;
        }
        // Written as subtractions from the remaining heap so that offset plus length cannot
        // overflow; the constructor ensured heapStart_ is at most fileSize_.
        if (result.offset > fileSize_ - heapStart_ ||
            result.length > fileSize_ - heapStart_ - result.offset) {
            throw ToolError("member " + std::string(name) + " lies outside the archive");
        }
        return result;
    }
    throw ToolError("the archive has no " + std::string(name) + " member");
}

std::unique_ptr<ByteSource> XarArchive::open(const XarMember& member) const {
    std::unique_ptr<ByteSource> stored =
        std::make_unique<FileRangeSource>(fd_.get(), heapStart_ + member.offset, member.length);
    // The checksum wraps the stored bytes before any inflating, so it covers the archived form.
    if (!member.checksumStyle.empty()) {
        stored = std::make_unique<ChecksumSource>(std::move(stored), member.checksumStyle, member.checksum);
    }
    if (member.encoding == "application/octet-stream") {
        return stored;
    }
    if (member.encoding == "application/x-gzip") {
        return std::make_unique<InflateSource>(std::move(stored));
    }
    throw ToolError("unsupported member encoding " + member.encoding);
}

} // namespace loomia::tools::xip
