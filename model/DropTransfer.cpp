#include "model/DropTransfer.h"

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/WorkFolder.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace loomia::DropTransfer {

namespace fs = std::filesystem;

namespace {

// Big enough to keep the copy at disk speed, small enough to stop soon.
constexpr std::size_t block = std::size_t{8} << 20;

[[noreturn]] void fail(const char* what, const fs::path& shown, int error = errno) {
    throw fs::filesystem_error(what, shown, std::error_code(error, std::generic_category()));
}

std::array<timespec, 2> timesOf(const struct stat& info) {
    return {info.st_atim, info.st_mtim};
}

// True when the name in the folder is still the item open as fd.
bool stillThere(int folder, const std::string& name, int fd) {
    struct stat named {};
    struct stat open {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

class Copy {
public:
    Copy(const fs::path& shown, const std::function<bool()>& stopped) : shown_(shown), stopped_(stopped) {}

    // A new folder `name` in `place`, open; only one this copy made and
    // that is still empty is taken.
    FileDescriptor newFolder(int place, const std::string& name) const {
        if (::mkdirat(place, name.c_str(), S_IRWXU) != 0) {
            fail("mkdirat", shown_);
        }
        FileDescriptor folder(::openat(place, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!folder || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() ||
            !folderNames(folder.get()).empty()) {
            // Swapped between its making and its opening.
            fail("openat", shown_, EEXIST);
        }
        return folder;
    }

    // A new file `name` in `place`, open for writing.
    FileDescriptor newFile(int place, const std::string& name) const {
        FileDescriptor file(::openat(
            place, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!file) {
            fail("openat", shown_);
        }
        return file;
    }

    // The contents, mode and times of the item into the new item made for it.
    void fill(int from, const std::string& fromName, const struct stat& info, int made) const {
        if (S_ISDIR(info.st_mode)) {
            const FileDescriptor source(
                ::openat(from, fromName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!source) {
                fail("openat", shown_);
            }
            for (const std::string& child : folderNames(source.get())) {
                item(source.get(), child, made, child);
            }
        } else {
            const FileDescriptor source(::openat(from, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!source) {
                fail("openat", shown_);
            }
            bytes(source.get(), made);
        }
        const std::array<timespec, 2> times = timesOf(info);
        if (::fchmod(made, info.st_mode & 07777) != 0 || ::futimens(made, times.data()) != 0) {
            fail("fchmod", shown_);
        }
    }

    // One item below the new top item, into a folder this copy made.
    void item(int from, const std::string& fromName, int to, const std::string& toName) const {
        checkStop();
        struct stat info {};
        if (::fstatat(from, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail("fstatat", shown_);
        }
        if (S_ISLNK(info.st_mode)) {
            link(from, fromName, info, to, toName);
        } else if (S_ISDIR(info.st_mode)) {
            const FileDescriptor made = newFolder(to, toName);
            fill(from, fromName, info, made.get());
        } else if (S_ISREG(info.st_mode)) {
            FileDescriptor made = newFile(to, toName);
            fill(from, fromName, info, made.get());
            if (made.close() != 0) {
                fail("close", shown_);
            }
        }
        // Sockets, pipes and devices are not copied.
    }

    void link(int from, const std::string& fromName, const struct stat& info, int to,
              const std::string& toName) const {
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlinkat(from, fromName.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            fail("readlinkat", shown_, length < 0 ? errno : EIO);
        }
        target.resize(static_cast<std::size_t>(length));
        if (::symlinkat(target.c_str(), to, toName.c_str()) != 0) {
            fail("symlinkat", shown_);
        }
        const std::array<timespec, 2> times = timesOf(info);
        ::utimensat(to, toName.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    }

    void checkStop() const {
        if (stopped_ && stopped_()) {
            throw ArchiveFailure(std::string(cancelledMessage));
        }
    }

private:
    void bytes(int from, int to) const {
        bool kernel = true;
        std::vector<char> buffer;
        for (;;) {
            checkStop();
            ssize_t moved = -1;
            if (kernel) {
                moved = ::copy_file_range(from, nullptr, to, nullptr, block, 0);
                if (moved < 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    kernel = false; // file systems that cannot copy between themselves
                    buffer.resize(std::size_t{1} << 20);
                    continue;
                }
            } else {
                moved = ::read(from, buffer.data(), buffer.size());
                for (ssize_t written = 0; moved > 0 && written < moved;) {
                    const ssize_t step =
                        ::write(to, buffer.data() + written, static_cast<std::size_t>(moved - written));
                    if (step < 0 && errno != EINTR) {
                        fail("write", shown_);
                    }
                    written += step < 0 ? 0 : step;
                }
            }
            if (moved == 0) {
                return;
            }
            if (moved < 0 && errno != EINTR) {
                fail("copy", shown_);
            }
        }
    }

    const fs::path& shown_;
    const std::function<bool()>& stopped_;
};

} // namespace

void deliver(int from, const std::string& fromName, int place, const std::string& name, const fs::path& shown,
             const std::function<bool()>& stopped) {
    const Copy copy(shown, stopped);
    copy.checkStop();
    if (::renameat2(from, fromName.c_str(), place, name.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Another file system, or a folder that may not be moved because the
    // archive gave it no write permission: copied instead.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EACCES && errno != EPERM) {
        fail("renameat2", shown);
    }

    struct stat info {};
    if (::fstatat(from, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("fstatat", shown);
    }
    if (S_ISLNK(info.st_mode)) {
        copy.link(from, fromName, info, place, name);
        return;
    }
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
        return; // nothing of this kind is ever handed out
    }
    FileDescriptor made = S_ISDIR(info.st_mode) ? copy.newFolder(place, name) : copy.newFile(place, name);
    try {
        copy.fill(from, fromName, info, made.get());
        if (!stillThere(place, name, made.get())) {
            // Moved away or replaced while it was being filled: the drop did
            // not arrive where it was meant to.
            fail("renameat", shown, EEXIST);
        }
        if (!S_ISDIR(info.st_mode) && made.close() != 0) {
            fail("close", shown);
        }
    } catch (...) {
        if (S_ISDIR(info.st_mode)) {
            ::fchmod(made.get(), S_IRWXU);
            removeFolderContents(made.get());
        } else {
            ::ftruncate(made.get(), 0);
        }
        if (stillThere(place, name, made.get())) {
            ::unlinkat(place, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0);
        }
        throw;
    }
}

} // namespace loomia::DropTransfer
