/*
 * Copies a file system item, including whole folder trees, for TreeCopy. copy lstats the source,
 * refuses to copy a folder into itself, and calls copyItem, which chooses a method by file type.
 * copyDirectory reads all names first and then calls copyItem for each child, so one failed child
 * is reported while the others are still copied. Two pieces of state are shared: ok_, which report
 * clears, and copiedInodes_, which holds the first destination of each multiply linked inode so
 * later names become hard links. Metadata goes on after the contents, with owner first, then mode,
 * then times.
 */
#include "TreeCopy.h"

#include "engine/process/FileDescriptor.h"
#include "tools/toolsupport/ToolError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace loomia::tools::ditto {

namespace fs = std::filesystem;

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Stats the path itself without following a link. Only ENOENT gives empty; any other lstat failure
// throws.
std::optional<struct stat> lstatIfExists(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return info;
    }
    if (errno != ENOENT) {
        failWithErrno("lstat");
    }
    return std::nullopt;
}

// Ownership can only be given away by a privileged user; like cp -a, a copy
// made by anyone else silently belongs to that user.
void keepOwner(const fs::path& path, const struct stat& info) {
    // EPERM and EINVAL are tolerated, so an unprivileged copy keeps the caller's ownership.
    if (::lchown(path.c_str(), info.st_uid, info.st_gid) != 0 && errno != EPERM && errno != EINVAL) {
        failWithErrno("lchown");
    }
}

void keepTimes(const fs::path& path, const struct stat& info) {
    // Element 0 is the access time and element 1 the modification time. AT_SYMLINK_NOFOLLOW sets
    // the times on a link itself.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        failWithErrno("utimensat");
    }
}

// Extended attributes are copied where the destination accepts them; like
// cp -a, a file system without them (or a namespace we may not write) is no
// reason to fail the copy.  For a regular file, to is its open descriptor.
void copyExtendedAttributes(const fs::path& from, const fs::path& to, int toFd = -1) {
    // A null buffer asks only for the list size. The list can change between the two calls, so the
    // second result is checked again.
    ssize_t listSize = ::llistxattr(from.c_str(), nullptr, 0);
    if (listSize <= 0) {
        return;
    }
    std::vector<char> names(static_cast<std::size_t>(listSize));
    listSize = ::llistxattr(from.c_str(), names.data(), names.size());
    if (listSize <= 0) {
        return;
    }
    std::vector<char> value;
    // at moves past each name and its NUL, so "user.a\0user.b\0" yields names at offsets 0 and 7.
    for (std::size_t at = 0; at < static_cast<std::size_t>(listSize);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = ::lgetxattr(from.c_str(), name, nullptr, 0);
        // An attribute that vanished or cannot be read is skipped; at has already moved on.
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0) {
            continue;
        }
        // The set results are ignored, so a destination that refuses an attribute does not stop
        // the copy.
        if (toFd >= 0) {
            ::fsetxattr(toFd, name, value.data(), static_cast<std::size_t>(got), 0);
        } else {
            ::lsetxattr(to.c_str(), name, value.data(), static_cast<std::size_t>(got), 0);
        }
    }
}

void copyBytes(int from, int to, off_t size) {
    off_t done = 0;
    while (done < size) {
        // With a null offset, sendfile uses and advances both files' offsets. It may send less
        // than asked, hence the loop.
        const ssize_t sent = ::sendfile(to, from, nullptr, static_cast<size_t>(size - done));
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno("copy");
        }
        if (sent == 0) {
            break; // the source shrank while being copied
        }
        done += sent;
    }
}

// True when inner is outer itself or lies inside it (both existing or not).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(inner, error);
    const fs::path b = fs::weakly_canonical(outer, error);
    if (error) {
        return false;
    }
    // Paths are compared component by component, so /a/b lies within /a but /ab does not, because
    // "ab" differs from "a".
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (ai == a.end() || *ai != *bi) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TreeCopy::copy(const fs::path& source, const fs::path& destination) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0) {
        report(source, std::strerror(errno));
        return false;
    }
    // Only a folder can recurse into its own copy, so only folders are checked.
    if (S_ISDIR(info.st_mode) && isWithin(destination, source)) {
        report(destination, "cannot copy a folder into itself");
        return false;
    }
    copyItem(source, destination, info);
    // ok_ is never reset, so the result reflects every problem this object has reported.
    return ok_;
}

void TreeCopy::copyItem(const fs::path& source, const fs::path& destination, const struct stat& info) {
    try {
        // Same device and inode means the destination is the source, or another name for it. This
        // is refused before anything can be unlinked.
        if (const auto existing = lstatIfExists(destination);
            existing && existing->st_dev == info.st_dev && existing->st_ino == info.st_ino) {
            throw ToolError("is the same file as " + source.string());
        }
        if (S_ISDIR(info.st_mode)) {
            copyDirectory(source, destination, info);
        } else if (linkToEarlierCopy(destination, info)) {
            return;
        } else if (S_ISREG(info.st_mode)) {
            copyRegular(source, destination, info);
        } else if (S_ISLNK(info.st_mode)) {
            copySymlink(source, destination, info);
        } else {
            copySpecial(destination, info);
        }
        // emplace keeps an existing entry, so the first copied name stays the link target.
        if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) {
            copiedInodes_.emplace(std::make_pair(info.st_dev, info.st_ino), destination);
        }
    } catch (const ToolError& problem) {
        // Catching here reports one item's failure and lets the walk over its siblings continue.
        report(destination, problem.what());
    }
}

void TreeCopy::copyDirectory(const fs::path& source, const fs::path& destination, const struct stat& info) {
    if (const auto existing = lstatIfExists(destination)) {
        // An existing folder is merged into, not replaced.
        if (!S_ISDIR(existing->st_mode)) {
            throw ToolError("cannot overwrite a non-folder with a folder");
        }
    } else if (::mkdir(destination.c_str(), S_IRWXU) != 0) {
        // Owner-only until the contents are in; the real mode comes last so
        // a read-only folder can still be filled.
        failWithErrno("mkdir");
    }

    std::unique_ptr<DIR, DirCloser> dir(::opendir(source.c_str()));
    if (!dir) {
        failWithErrno("opendir");
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        failWithErrno("readdir");
    }
    // The stream is closed before recursing, so a deep tree does not hold one open per level.
    dir.reset();

    for (const std::string& name : names) {
        struct stat child {};
        const fs::path childSource = source / name;
        // Each child is stat'd again because it may have changed since listing. A failure is
        // reported and the rest go on.
        if (::lstat(childSource.c_str(), &child) != 0) {
            report(childSource, std::strerror(errno));
            continue;
        }
        copyItem(childSource, destination / name, child);
    }

    // Folder metadata comes last because adding children changes its times, and its mode may
    // forbid writing.
    copyExtendedAttributes(source, destination);
    keepOwner(destination, info);
    if (::chmod(destination.c_str(), info.st_mode & 07777) != 0) {
        failWithErrno("chmod");
    }
    keepTimes(destination, info);
}

void TreeCopy::copyRegular(const fs::path& source, const fs::path& destination, const struct stat& info) {
    // O_NOFOLLOW makes the open fail if the source was replaced by a link after lstat.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        failWithErrno("open");
    }
    clearForNonDirectory(destination);
    FileDescriptor out(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0) {
        failWithErrno("create");
    }
    // The size comes from the earlier lstat, so bytes appended afterwards are not copied.
    copyBytes(in.get(), out.get(), info.st_size);
    copyExtendedAttributes(source, destination, out.get());
    if (::fchown(out.get(), info.st_uid, info.st_gid) != 0 && errno != EPERM) {
        failWithErrno("fchown");
    }
    // After the owner: chown clears set-user-ID and set-group-ID bits.
    if (::fchmod(out.get(), info.st_mode & 07777) != 0) {
        failWithErrno("fchmod");
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0) {
        failWithErrno("futimens");
    }
    // Write errors can surface only at close, so its result is checked.
    if (out.close() != 0) {
        failWithErrno("close");
    }
}

void TreeCopy::copySymlink(const fs::path& source, const fs::path& destination, const struct stat& info) {
    // A link's st_size is its target length; PATH_MAX is used when that size is 0. The extra byte
    // lets an overlong target be noticed.
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
    if (length < 0) {
        failWithErrno("readlink");
    }
    // A target that fills the whole buffer may be longer than what was read.
    if (static_cast<std::size_t>(length) >= target.size()) {
        throw ToolError("link target changed while copying");
    }
    target[static_cast<std::size_t>(length)] = '\0';
    clearForNonDirectory(destination);
    if (::symlink(target.data(), destination.c_str()) != 0) {
        failWithErrno("symlink");
    }
    copyExtendedAttributes(source, destination);
    keepOwner(destination, info);
    keepTimes(destination, info);
}

void TreeCopy::copySpecial(const fs::path& destination, const struct stat& info) {
    clearForNonDirectory(destination);
    // The full st_mode carries the file type (device, FIFO or socket); st_rdev matters only for
    // devices.
    if (::mknod(destination.c_str(), info.st_mode, info.st_rdev) != 0) {
        failWithErrno("mknod");
    }
    keepOwner(destination, info);
    // The mode is set after the owner, for the same reason as in copyRegular.
    if (::chmod(destination.c_str(), info.st_mode & 07777) != 0) {
        failWithErrno("chmod");
    }
    keepTimes(destination, info);
}

// An existing non-folder is replaced by unlinking it first: writing into it
// could follow a symbolic link out of the destination or change the other
// names of a hard-linked file.
void TreeCopy::clearForNonDirectory(const fs::path& destination) {
    const auto existing = lstatIfExists(destination);
    if (!existing) {
        return;
    }
    if (S_ISDIR(existing->st_mode)) {
        throw ToolError("cannot overwrite a folder with a non-folder");
    }
    if (::unlink(destination.c_str()) != 0) {
        failWithErrno("unlink");
    }
}

bool TreeCopy::linkToEarlierCopy(const fs::path& destination, const struct stat& info) {
    // A file with a single link has no other name that could already be copied.
    if (info.st_nlink < 2) {
        return false;
    }
    const auto earlier = copiedInodes_.find({info.st_dev, info.st_ino});
    if (earlier == copiedInodes_.end()) {
        return false;
    }
    clearForNonDirectory(destination);
    // The new name shares the earlier copy's data, as the source names share theirs.
    if (::link(earlier->second.c_str(), destination.c_str()) != 0) {
        failWithErrno("link");
    }
    return true;
}

void TreeCopy::report(const fs::path& path, const std::string& problem) {
    std::fprintf(stderr, "ditto: %s: %s\n", path.c_str(), problem.c_str());
    // ok_ only ever goes from true to false.
    ok_ = false;
}

} // namespace loomia::tools::ditto
