/*
 * Parses the table of contents of an InstallShield 3 archive held in memory: after checking the
 * signature and header size it reads the counts and the table's offset at fixed header positions,
 * then reads all folder records followed by all file records from one advancing cursor. Each file
 * record is joined with its folder's name, checked through memberPathPieces, and its data range is
 * checked against the archive's size; every read goes through Reader, which throws instead of
 * reading past the end.
 */
#include "tools/unshieldv3/Is3Archive.h"

#include "tools/toolsupport/MemberPath.h"
#include "tools/toolsupport/ToolError.h"
#include "tools/unshieldv3/Cp1252.h"

#include <algorithm>
#include <string_view>

namespace loomia::tools {

namespace {

// Reads little-endian values and names from a bounded region, so every
// offset from the file is checked before it is used.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t at, std::string what)
        : bytes_(bytes), at_(at), what_(std::move(what)) {}

    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16() {
        const auto b = take(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32() {
        const auto b = take(4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::string_view text(std::size_t length) {
        const auto b = take(length);
        return {reinterpret_cast<const char*>(b.data()), b.size()};
    }
    void skip(std::size_t count) { take(count); }
    std::size_t position() const { return at_; }

private:
    std::span<const std::uint8_t> take(std::size_t count) {
        // Testing at_ first keeps size - at_ from wrapping; with 100 bytes and at_ at 98, asking
        // for 4 throws because only 2 remain.
        if (at_ > bytes_.size() || count > bytes_.size() - at_) {
            throw ToolError("damaged archive: " + what_ + " runs past the end of the file");
        }
        const auto result = bytes_.subspan(at_, count);
        at_ += count;
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
    std::string what_;
};

struct Folder {
    std::string name; // UTF-8, separators as stored
};

Folder readFolder(std::span<const std::uint8_t> archive, std::size_t& at, std::size_t index) {
    Reader record(archive, at, "folder record " + std::to_string(index + 1));
    record.u16(); // file count: the file records carry their folder themselves
    const std::uint16_t recordSize = record.u16();
    const std::uint16_t nameLength = record.u16();
    // The record size must cover the fixed part and the name, or the skip below would go negative
    // and wrap.
    if (recordSize < is3FolderRecordMinimum + nameLength) {
        throw ToolError("damaged archive: folder record " + std::to_string(index + 1) + " is too short");
    }
    Folder folder{cp1252ToUtf8(record.text(nameLength))};
    // Skipping the rest by the record's own size lets a record carry extra bytes while the cursor
    // still lands on the next record.
    record.skip(recordSize - is3FolderRecordMinimum - nameLength);
    at = record.position();
    return folder;
}

Is3Member readFile(std::span<const std::uint8_t> archive, std::size_t& at, std::size_t index,
                   const std::vector<Folder>& folders) {
    const std::string what = "file record " + std::to_string(index + 1);
    Reader record(archive, at, what);
    record.u8(); // last volume
    const std::uint16_t folderIndex = record.u16();
    Is3Member member;
    member.size = record.u32();
    member.compressedSize = record.u32();
    member.offset = record.u32();
    member.modified.date = record.u16();
    member.modified.time = record.u16();
    record.u32();
    const std::uint16_t recordSize = record.u16();
    const std::uint8_t attributes = record.u8();
    member.split = record.u8() != 0;
    record.u8();
    record.u8(); // first volume
    const std::uint8_t nameLength = record.u8();
    if (recordSize < is3FileRecordMinimum + nameLength) {
        throw ToolError("damaged archive: " + what + " is too short");
    }
    const std::string name = cp1252ToUtf8(record.text(nameLength));
    record.skip(recordSize - is3FileRecordMinimum - nameLength);
    at = record.position();

    if (folderIndex >= folders.size()) {
        throw ToolError("damaged archive: " + what + " names folder " + std::to_string(folderIndex) +
                        " of only " + std::to_string(folders.size()));
    }
    const std::string& folder = folders[folderIndex].name;
    const std::string stored = folder.empty() ? name : folder + "\\" + name;
    auto pieces = memberPathPieces(stored, "\\/");
    // A refused or empty path leaves member.pieces empty and keeps only a slash-separated copy of
    // the stored text in path, for messages.
    if (pieces && !pieces->empty()) {
        member.path = joinPieces(*pieces);
        member.pieces = std::move(*pieces);
    } else {
        member.path = stored;
        std::replace(member.path.begin(), member.path.end(), '\\', '/');
    }
    member.stored = (attributes & is3StoredAttribute) != 0;
    // Testing offset first keeps the subtraction from wrapping, so offset plus compressedSize
    // never passes the archive's end.
    if (member.offset > archive.size() || member.compressedSize > archive.size() - member.offset) {
        throw ToolError("damaged archive: the data of " + member.path + " lies outside the file");
    }
    return member;
}

} // namespace

std::vector<Is3Member> readIs3Members(std::span<const std::uint8_t> archive) {
    // The signature is compared before the header size, so a file of another kind is reported as
    // such even when it is short.
    if (archive.size() < sizeof is3Signature ||
        !std::equal(std::begin(is3Signature), std::end(is3Signature), archive.begin())) {
        throw ToolError("not an InstallShield 3 archive (signature missing)");
    }
    if (archive.size() < is3HeaderSize) {
        throw ToolError("damaged archive: the header is truncated");
    }
    Reader header(archive, 12, "header");
    const std::uint16_t fileCount = header.u16();
    Reader toc(archive, 41, "header");
    const std::uint32_t tocOffset = toc.u32();
    Reader dirs(archive, 49, "header");
    const std::uint16_t folderCount = dirs.u16();
    // Only the start is checked here; each record read after it is bounded by Reader.
    if (tocOffset > archive.size()) {
        throw ToolError("damaged archive: the table of contents lies outside the file");
    }

    std::size_t at = tocOffset;
    std::vector<Folder> folders;
    folders.reserve(folderCount);
    // All folder records come first and the file records follow them directly, so at must carry
    // over between the two loops.
    for (std::size_t i = 0; i < folderCount; ++i) {
        folders.push_back(readFolder(archive, at, i));
    }
    std::vector<Is3Member> members;
    // The counts come from the file but are 16-bit, so reserve asks for at most 65535 entries.
    members.reserve(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        members.push_back(readFile(archive, at, i, folders));
    }
    return members;
}

} // namespace loomia::tools
