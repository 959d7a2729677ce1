#pragma once

#include "ByteSource.h"
#include "XmlTree.h"
#include "engine/process/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace loomia::tools::xip {

// Where one member's data lies in the heap and how it is encoded.
struct XarMember {
    std::uint64_t offset = 0; // from the start of the heap
    std::uint64_t length = 0; // as stored
    std::string encoding;     // the "style" of its <encoding> element
    // The digest of the stored bytes, when the table of contents gives one.
    std::string checksumStyle;
    std::string checksum;
};

// A xar container: a big-endian header beginning with "xar!", a
// zlib-compressed XML table of contents, then the heap with the members' data.
class XarArchive {
public:
    explicit XarArchive(const std::filesystem::path& path);
    XarArchive(const XarArchive&) = delete;
    XarArchive& operator=(const XarArchive&) = delete;

    // The top-level file member of that name; ToolError when there is none.
    XarMember member(std::string_view name) const;
    // The member's data, decoded.  Its checksum, if any, is verified when
    // the stored bytes have been read to their end.
    std::unique_ptr<ByteSource> open(const XarMember& member) const;

private:
    // Owned, so a constructor that throws part-way closes it too.
    loomia::FileDescriptor fd_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t heapStart_ = 0;
    XmlElement toc_;
};

} // namespace loomia::tools::xip
