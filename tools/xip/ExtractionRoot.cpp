/*
 * Places archive entries under one folder that stays open as a descriptor. Every operation
 * resolves its path through openParent, which walks the components one openat at a time with
 * O_NOFOLLOW and creates missing folders, then acts relative to the parent descriptor it gets
 * back. Folders made for folder entries start owner-only and are recorded in folders_. finish()
 * must run after the last entry to give them their archived modes and times, deepest first. Each
 * failure throws, so the expansion stops at the first bad entry.
 */
#include "ExtractionRoot.h"

#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace loomia::tools::xip {

namespace {

// O_NOFOLLOW makes opening a symbolic link fail with ELOOP, and O_DIRECTORY makes a plain file
// fail with ENOTDIR; openParent turns both into the path-escape error.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void setTimes(int dirFd, const char* name, std::int64_t mtime, int flags) {
    // Access and modification time both get mtime, with zero nanoseconds.
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::utimensat(dirFd, name, times, flags) != 0) {
        failWithErrno("set times");
    }
}

// Permission bits and the sticky bit; set-user-ID and set-group-ID bits from
// an archive are not given to the unpacked files.
mode_t permissions(mode_t mode) {
    // For example 04755 becomes 0755, while 01777 stays 01777.
    return mode & 01777;
}

} // namespace

std::string displayPath(const EntryPath& path) {
    std::string text;
    for (const std::string& part : path) {
        // Joins with '/' and no leading slash: {"a","b"} gives "a/b", and an empty path gives an
        // empty string.
        text += (text.empty() ? "" : "/") + part;
    }
    return text;
}

ExtractionRoot::ExtractionRoot(const std::filesystem::path& folder)
    : root_(::open(folder.c_str(), folderFlags)) {
    if (!root_) {
        failWithErrno(folder.string());
    }
}

FileDescriptor ExtractionRoot::openParent(const EntryPath& path) {
    // A duplicate, so replacing current with the next folder closes only the copy, and root_ stays
    // open for later calls.
    FileDescriptor current(::dup(root_.get()));
    if (!current) {
        failWithErrno("dup");
    }
    EntryPath walked;
    // Stops before the last component, which the caller creates; a one-component path returns the
    // root's duplicate unchanged.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        walked.push_back(path[i]);
        int next = ::openat(current.get(), path[i].c_str(), folderFlags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is tolerated, so a folder that appears between the failed open and mkdirat is
            // still opened by the retry below.
            if (::mkdirat(current.get(), path[i].c_str(), 0777) != 0 && errno != EEXIST) {
                failWithErrno(displayPath(walked));
            }
            // Recorded so that a later folder entry for this same path counts as created and
            // receives its archived mode in finish().
            createdFolders_.insert(walked);
            next = ::openat(current.get(), path[i].c_str(), folderFlags);
        }
        if (next < 0) {
            // With folderFlags these errors mean the component is a link or not a folder, so the
            // entry is refused instead of followed.
            if (errno == ELOOP || errno == ENOTDIR) {
                throw ToolError(displayPath(path) + ": the path passes through a symbolic link or a file");
            }
            failWithErrno(displayPath(walked));
        }
        current = FileDescriptor(next);
    }
    return current;
}

void ExtractionRoot::makeDirectory(const EntryPath& path, mode_t mode, std::int64_t mtime) {
    const FileDescriptor parent = openParent(path);
    const char* name = path.back().c_str();
    // Owner-only until finish(): the folder still has to be filled.
    if (::mkdirat(parent.get(), name, S_IRWXU) == 0) {
        createdFolders_.insert(path);
    } else {
        struct stat info {};
        // An EEXIST for a real folder, checked without following links, is merged into; anything
        // else, including a link to a folder, throws.
        if (errno != EEXIST || ::fstatat(parent.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode)) {
            throw ToolError(displayPath(path) + ": cannot create the folder (" +
                            (errno == EEXIST ? "a file of that name exists" : std::strerror(errno)) + ")");
        }
    }
    // A folder that was there before keeps its own mode and times.
    if (createdFolders_.contains(path)) {
        folders_.push_back({path, mode, mtime});
    }
}

void ExtractionRoot::writeFile(const EntryPath& path, ByteSource& data, mode_t mode, std::int64_t mtime) {
    const FileDescriptor parent = openParent(path);
    // O_EXCL with O_NOFOLLOW fails on any existing name, link or not, so nothing present is
    // overwritten; the file stays 0600 while it is written.
    const FileDescriptor file(::openat(parent.get(), path.back().c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                       S_IRUSR | S_IWUSR));
    if (!file) {
        failWithErrno(displayPath(path));
    }
    std::uint8_t buffer[65536];
    for (;;) {
        // Copies until the source reports its end by returning zero.
        const std::size_t got = data.read(buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        // write may take fewer bytes than asked, so the inner loop resumes at done, and a failure
        // with EINTR is simply retried.
        for (std::size_t done = 0; done < got;) {
            const ssize_t written = ::write(file.get(), buffer + done, got - done);
            if (written < 0 && errno != EINTR) {
                failWithErrno(displayPath(path));
            }
            done += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
    }
    // The sticky bit is dropped for files. The mode is set only after writing, so a read-only mode
    // cannot block the writes.
    if (::fchmod(file.get(), permissions(mode) & 0777) != 0) {
        failWithErrno(displayPath(path));
    }
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::futimens(file.get(), times) != 0) {
        failWithErrno(displayPath(path));
    }
}

void ExtractionRoot::makeSymlink(const EntryPath& path, const std::string& target, std::int64_t mtime) {
    const FileDescriptor parent = openParent(path);
    if (::symlinkat(target.c_str(), parent.get(), path.back().c_str()) != 0) {
        failWithErrno(displayPath(path));
    }
    // AT_SYMLINK_NOFOLLOW stamps the link itself, not what it points to; the target text is stored
    // exactly as given.
    setTimes(parent.get(), path.back().c_str(), mtime, AT_SYMLINK_NOFOLLOW);
}

void ExtractionRoot::makeHardLink(const EntryPath& path, const EntryPath& existing) {
    // Both paths are resolved through the root, so the existing item has to lie inside the folder
    // too.
    const FileDescriptor from = openParent(existing);
    const FileDescriptor to = openParent(path);
    if (::linkat(from.get(), existing.back().c_str(), to.get(), path.back().c_str(), 0) != 0) {
        failWithErrno(displayPath(path));
    }
}

void ExtractionRoot::finish() {
    // Longer paths come first, so a child folder's mode and time are set before its parent's:
    // setting the child cannot alter the parent's mtime, and a parent made read-only cannot block
    // it. stable_sort keeps archive order among folders of equal depth.
    std::stable_sort(
        folders_.begin(), folders_.end(),
        [](const FolderAttributes& a, const FolderAttributes& b) { return a.path.size() > b.path.size(); });
    for (const FolderAttributes& folder : folders_) {
        // Each folder is found again by its path through openParent, not through a descriptor kept
        // from makeDirectory.
        const FileDescriptor parent = openParent(folder.path);
        const FileDescriptor opened(::openat(parent.get(), folder.path.back().c_str(), folderFlags));
        if (!opened) {
            failWithErrno(displayPath(folder.path));
        }
        if (::fchmod(opened.get(), permissions(folder.mode)) != 0) {
            failWithErrno(displayPath(folder.path));
        }
        const struct timespec times[2] = {{folder.mtime, 0}, {folder.mtime, 0}};
        if (::futimens(opened.get(), times) != 0) {
            failWithErrno(displayPath(folder.path));
        }
    }
}

} // namespace loomia::tools::xip
