/*
 * Records every entry under a folder tree into a map keyed by its path relative to the root, and
 * compares two such maps into a readable report. snapshotTree uses lstat, so links are described
 * rather than followed, and keeps permission bits, modification time, inode and, for files and
 * links, contents. treeDifferences walks the expected map and then the actual one, and a
 * TreeComparison chooses which properties count. An empty report means the snapshots match under
 * that comparison.
 */
#include "support/TreeSnapshot.h"

#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace loomia::test {

TreeSnapshot snapshotTree(const std::filesystem::path& root) {
    TreeSnapshot snapshot;
    // Walk order does not matter because the map sorts by relative path; with default options the
    // iterator does not descend into linked folders.
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        struct stat info {};
        // A failing lstat throws with the path rather than leaving a half-filled item in the
        // snapshot.
        if (::lstat(it->path().c_str(), &info) != 0) {
            throw std::runtime_error("lstat " + it->path().string());
        }
        TreeItem item;
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
        // which type records instead; mode 0100644 gives 0644.
        item.permissions = info.st_mode & 07777;
        item.mtimeSeconds = info.st_mtim.tv_sec;
        item.mtimeNanoseconds = info.st_mtim.tv_nsec;
        item.inode = info.st_ino;
        if (S_ISREG(info.st_mode)) {
            item.type = 'f';
            item.contents = readFile(it->path());
        } else if (S_ISDIR(info.st_mode)) {
            item.type = 'd';
        } else if (S_ISLNK(info.st_mode)) {
            item.type = 'l';
            item.contents = std::filesystem::read_symlink(it->path()).string();
        } else {
            // Sockets, pipes and devices all become 's', with empty contents.
            item.type = 's';
        }
        // lexically: relative() would resolve symbolic links.
        snapshot[it->path().lexically_relative(root).string()] = item;
    }
    return snapshot;
}

std::string treeDifferences(const TreeSnapshot& expected, const TreeSnapshot& actual,
                            const TreeComparison& comparison) {
    std::string report;
    auto note = [&](const std::string& path, const std::string& what) {
        report += path + ": " + what + "\n";
    };
    // A missing path or a changed type is reported once and the remaining checks are skipped,
    // since contents and modes of different types are not comparable.
    for (const auto& [path, want] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) {
            note(path, "missing");
            continue;
        }
        const TreeItem& got = found->second;
        if (got.type != want.type) {
            note(path, std::string("type ") + got.type + " instead of " + want.type);
            continue;
        }
        if (got.contents != want.contents) {
            note(path, "contents differ");
        }
        // A link's own mode is meaningless on Linux.
        if (comparison.permissions && want.type != 'l' && got.permissions != want.permissions) {
            char text[64];
            std::snprintf(text, sizeof text, "mode %04o instead of %04o", got.permissions, want.permissions);
            note(path, text);
        }
        // Folder times can be excluded on their own, since adding or removing entries changes
        // them; nanoseconds count only when asked, so a copy keeping whole seconds passes by
        // default.
        const bool checkTime = comparison.times && (want.type != 'd' || comparison.folderTimes);
        if (checkTime && (got.mtimeSeconds != want.mtimeSeconds ||
                          (comparison.nanoseconds && got.mtimeNanoseconds != want.mtimeNanoseconds))) {
            note(path, "time " + std::to_string(got.mtimeSeconds) + "." +
                           std::to_string(got.mtimeNanoseconds) + " instead of " +
                           std::to_string(want.mtimeSeconds) + "." + std::to_string(want.mtimeNanoseconds));
        }
    }
    // Second pass for paths only the actual tree has; within each pass the report follows sorted
    // path order.
    for (const auto& [path, item] : actual) {
        if (!expected.contains(path)) {
            note(path, "unexpected");
        }
    }
    return report;
}

} // namespace loomia::test
