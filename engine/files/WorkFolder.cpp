/*
 * Removes scratch trees relative to open folder descriptors, never following a symbolic link at
 * the name being removed. removeAt examines one name, unlinks anything that is not a folder, and
 * empties a folder through its own descriptor before removing it; removeFolderContents and
 * removeAt recurse into each other to handle nesting. folderNames supplies the child names for
 * that walk. makeWorkSubfolder is the one function here that creates a folder, and it throws where
 * the others ignore errors.
 */
#include "engine/files/WorkFolder.h"

#include "engine/process/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace loomia {

namespace {

// Works relative to an open parent folder so a name swapped for a symbolic
// link mid-way cannot lead the removal outside the tree.
void removeAt(int parent, const char* name) {
    struct stat info {};
    // A name that has vanished or cannot be examined is skipped; because links are not followed, a
    // symbolic link is examined itself and unlinked below like a file.
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(parent, name, 0);
        return;
    }
    // Listing and removing children needs owner read, write and search, so those are added while
    // the other mode bits are kept.
    if ((info.st_mode & S_IRWXU) != S_IRWXU) {
        ::fchmodat(parent, name, (info.st_mode & 07777) | S_IRWXU, 0);
    }
    const FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // When the folder cannot be opened its contents stay, so the removal below fails and that
    // error is ignored.
    if (folder) {
        removeFolderContents(folder.get());
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

void removeFolderContents(int folder) {
    for (const std::string& child : folderNames(folder)) {
        removeAt(folder, child.c_str());
    }
}

std::vector<std::string> folderNames(int folder) {
    std::vector<std::string> names;
    const int fd = ::dup(folder); // closedir() closes the descriptor it was given
    if (fd < 0) {
        return names;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

WorkFolder::~WorkFolder() {
    removeWorkTree(path_);
}

void removeWorkTree(const std::filesystem::path& path) {
    if (path.empty()) {
        return;
    }
    // With AT_FDCWD a relative path resolves against the current folder; only the last component
    // goes unfollowed.
    removeAt(AT_FDCWD, path.c_str());
}

void makeWorkSubfolder(const std::filesystem::path& folder) {
    // The 0777 is reduced by the process umask; an existing folder raises the same exception as
    // any other failure.
    if (::mkdir(folder.c_str(), 0777) != 0) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", folder,
                                                std::error_code(errno, std::generic_category()));
    }
}

} // namespace loomia
