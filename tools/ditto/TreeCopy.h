#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace loomia::tools::ditto {

// Copies one file system item (a file, a symbolic link, a special file or a
// whole folder tree) to a new place, keeping modes, owners where allowed,
// times, extended attributes where the destination takes them, and hard
// links between the copied files.  Symbolic links are copied
// as links, never followed.  A folder is merged into an existing folder.
class TreeCopy {
public:
    // Copies source to destination.  Items that cannot be copied are reported
    // on standard error and skipped; returns whether everything was copied.
    bool copy(const std::filesystem::path& source, const std::filesystem::path& destination);

private:
    void copyItem(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const struct stat& info);
    void copyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const struct stat& info);
    void copyRegular(const std::filesystem::path& source, const std::filesystem::path& destination,
                     const struct stat& info);
    void copySymlink(const std::filesystem::path& source, const std::filesystem::path& destination,
                     const struct stat& info);
    void copySpecial(const std::filesystem::path& destination, const struct stat& info);
    // Makes room for a non-folder at destination; a folder there is an error.
    void clearForNonDirectory(const std::filesystem::path& destination);
    bool linkToEarlierCopy(const std::filesystem::path& destination, const struct stat& info);
    void report(const std::filesystem::path& path, const std::string& problem);

    // First copy of every multiply linked source inode, so later names of the
    // same file become hard links again instead of separate copies.
    std::map<std::pair<dev_t, ino_t>, std::filesystem::path> copiedInodes_;
    bool ok_ = true;
};

} // namespace loomia::tools::ditto
