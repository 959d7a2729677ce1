/*
 * Walks an extracted output folder through open descriptors and puts back the stored targets of
 * absolute symbolic links that 7-Zip rewrote below the output folder's path. restoreIn recurses
 * into subfolders without following links, and linkTarget reads each link. storedTarget then
 * recovers the archive's target by finding the output folder inside the written path by device and
 * inode. Each rewritten link is removed and made again, after which the times of the link and of
 * its folder are put back.
 */
#include "engine/formats/sevenzip/SevenLinks.h"

#include "engine/files/WorkFolder.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace loomia {

namespace {

std::optional<std::string> linkTarget(int folder, const char* name) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
    // A result that fills the whole buffer may be cut short, so it counts as unreadable.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The stored target of a rewritten link: what follows the first prefix
// "…/<outputName>" that leads to the output folder itself.
std::optional<std::string> storedTarget(const std::string& written, std::string_view outputName,
                                        const struct stat& output) {
    const std::string marker = "/" + std::string(outputName) + "/";
    // Each occurrence of "/<outputName>/" is tried from the left. For example, with the name
    // "out", "/w/out/etc/x" checks "/w/out", and if that is the output folder the result is
    // "/etc/x".
    for (std::size_t at = written.find(marker); at != std::string::npos; at = written.find(marker, at + 1)) {
        const std::string prefix = written.substr(0, at + marker.size() - 1);
        struct stat reached {};
        // stat follows links inside the prefix, so the test is by the folder reached, not by how
        // the path is spelled.
        if (::stat(prefix.c_str(), &reached) == 0 && reached.st_dev == output.st_dev &&
            reached.st_ino == output.st_ino) {
            return written.substr(at + marker.size() - 1);
        }
    }
    return std::nullopt;
}

struct LinkReports {
    const std::function<void(std::string_view)>& skipped;
    const std::function<void(std::string_view)>& removing;
};

void restoreIn(int folder, const std::string& prefix, std::string_view outputName, const struct stat& output,
               const LinkReports& reports) {
    // Links made again keep their times, and so does their folder.
    struct stat folderInfo {};
    // Read before any change, since removing and making links moves the folder's own times.
    bool changed = false;
    ::fstat(folder, &folderInfo);
    for (const std::string& name : folderNames(folder)) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const FileDescriptor child(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child) {
                restoreIn(child.get(), prefix + name + "/", outputName, output, reports);
            }
            continue;
        }
        if (!S_ISLNK(info.st_mode)) {
            continue;
        }
        const std::optional<std::string> written = linkTarget(folder, name.c_str());
        // Relative links are left as 7-Zip made them.
        if (!written || !written->starts_with('/')) {
            continue;
        }
        const std::optional<std::string> stored = storedTarget(*written, outputName, output);
        if (reports.removing) {
            reports.removing(prefix + name);
        }
        ::unlinkat(folder, name.c_str(), 0);
        changed = true;
        if (!stored || ::symlinkat(stored->c_str(), folder, name.c_str()) != 0) {
            // skipped must hold a function, while removing may be empty. The link is already gone
            // when its stored target cannot be found or made.
            reports.skipped(prefix + name);
            continue;
        }
        // AT_SYMLINK_NOFOLLOW gives the new link itself the old link's times.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    if (changed) {
        const timespec times[2] = {folderInfo.st_atim, folderInfo.st_mtim};
        ::futimens(folder, times);
    }
}

} // namespace

void restoreAbsoluteLinks(int output, std::string_view outputName,
                          const std::function<void(std::string_view)>& skipped,
                          const std::function<void(std::string_view)>& removing) {
    struct stat info {};
    // When the output folder cannot be examined, nothing is changed.
    if (::fstat(output, &info) == 0) {
        restoreIn(output, "", outputName, info, LinkReports{skipped, removing});
    }
}

} // namespace loomia
