/*
 * Extracts an archive into a folder by reading entry headers in order and acting on each entry's
 * type. Folders are created, files are written from their DAT blob, and links are made; entries of
 * other types are reported and passed over. Each entry's blobs are consumed or skipped before the
 * next header is read, which keeps the stream aligned. Paths go through memberPathPieces and
 * SafeTarget, and folder modes and times are applied only after every entry is written.
 */
#include "tools/aa/AaCommands.h"
#include "tools/aa/AaEntryReader.h"
#include "tools/toolsupport/DescriptorIo.h"
#include "tools/toolsupport/MemberPath.h"
#include "tools/toolsupport/SafeTarget.h"
#include "tools/toolsupport/ToolError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace loomia::tools {

namespace {

// Mode and time to apply to an extracted item; an unset member means the archive gave no value for
// it.
struct Stamp {
    std::optional<mode_t> mode;
    std::optional<timespec> modified;
};

Stamp stampOf(const AaHeader& header, mode_t mask) {
    Stamp stamp;
    if (const AaField* mode = header.find("MOD"); mode && mode->type == AaFieldType::number) {
        // Permission bits only: set-id bits from an archive are not honoured.
        stamp.mode = static_cast<mode_t>(mode->number) & 0777 & ~mask;
    }
    if (const AaField* time = header.find("MTM"); time && time->type == AaFieldType::time) {
        stamp.modified =
            timespec{static_cast<time_t>(time->number), static_cast<long>(time->nanoseconds % 1000000000)};
    }
    return stamp;
}

void applyStamp(int fd, const Stamp& stamp) {
    if (stamp.mode) {
        ::fchmod(fd, *stamp.mode);
    }
    if (stamp.modified) {
        const timespec times[2] = {*stamp.modified, *stamp.modified};
        ::futimens(fd, times);
    }
}

mode_t currentUmask() {
    // umask can only be read by setting it, so the old mask is restored right away.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, bool verbose) {
    ArchiveInput input(archive);
    const SafeTarget target(folder);
    // Archived modes are narrowed by the caller's umask, as the modes of newly created files are.
    const mode_t mask = currentUmask();
    // Folders get their modes and times last, deepest first: writing into
    // them would change the times, and a read-only mode would stop the rest.
    std::vector<std::pair<std::vector<std::string>, Stamp>> folders;

    for (std::uint64_t index = 1;; ++index) {
        const std::optional<AaHeader> header = readAaHeader(input, index);
        if (!header) {
            break;
        }
        const AaField* path = header->find("PAT");
        if (!path || path->type != AaFieldType::text) {
            throw ToolError("damaged archive: entry " + std::to_string(index) + " has no path");
        }
        // A missing result means the path can't be split into safe pieces; an empty list is the
        // archived folder itself, which is shown as ".".
        const auto pieces = memberPathPieces(path->bytes, "/");
        if (!pieces) {
            throw ToolError("unsafe path in the archive, nothing written for it: " + path->bytes);
        }
        const std::string shown = pieces->empty() ? "." : joinPieces(*pieces);
        const char type = aaEntryType(*header);
        if (type == 'D') {
            target.folder(*pieces);
            // The extraction folder itself gets no stamp.
            if (!pieces->empty()) {
                folders.emplace_back(*pieces, stampOf(*header, mask));
            }
            skipBlobs(input, *header, index);
        } else if (type == 'F') {
            // Created as 0600 so the file stays writable while its data arrives; the real mode is
            // applied after the data is written.
            const FileDescriptor file = target.createFile(*pieces, 0600);
            try {
                const AaField* data = header->find("DAT");
                passBlobs(input, *header, index,
                          [&](const AaField& field, std::span<const std::uint8_t> bytes) {
                              // Blobs other than DAT are read past without being written, which
                              // keeps the stream aligned for the next header.
                              if (&field == data) {
                                  writeAll(file.get(), bytes, "cannot write " + shown);
                              }
                          });
            } catch (...) {
                target.removeFile(*pieces);
                throw;
            }
            Stamp stamp = stampOf(*header, mask);
            // Without a MOD field, the file gets 0666 less the umask, as a plain create would
            // give.
            if (!stamp.mode) {
                stamp.mode = 0666 & ~mask;
            }
            applyStamp(file.get(), stamp);
        } else if (type == 'L') {
            const AaField* link = header->find("LNK");
            if (!link || link->type != AaFieldType::text) {
                throw ToolError("damaged archive: the link " + shown + " has no target");
            }
            target.createSymlink(*pieces, link->bytes);
            skipBlobs(input, *header, index);
        } else {
            std::fprintf(stderr, "aa: skipped %s: entries of type '%c' are not extracted here\n",
                         shown.c_str(), type ? type : '?');
            skipBlobs(input, *header, index);
            // Skips the verbose listing, since nothing was extracted for this entry.
            continue;
        }
        if (verbose) {
            std::printf("%s\n", shown.c_str());
        }
    }
    // Walks the list backwards, so a folder listed after its parent gets its stamp before the
    // parent's mode is applied.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        applyStamp(target.folder(it->first).get(), it->second);
    }
}

} // namespace loomia::tools
