#include "engine/files/ExtractionTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace loomia {

namespace {

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::filesystem::path absoluteDestination(const std::filesystem::path& destination) {
    std::filesystem::path absolute = std::filesystem::absolute(destination).lexically_normal();
    // "/x/y/" names y, not an empty last component.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

} // namespace

ExtractionTarget::ExtractionTarget(const std::filesystem::path& destination)
    : path_(absoluteDestination(destination)) {
    const std::filesystem::path parent = path_.parent_path();
    const std::string name = path_.filename().string();
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", path_, error);
    }
    parent_ = FileDescriptor(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent_) {
        throwFileError("open", path_, errno);
    }
    if (name.empty() || name == "." || name == "..") {
        // The root folder, or a path that ends in "..": nothing to make,
        // nothing a link could stand in for here.
        folder_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        made_ = ::mkdirat(parent_.get(), name.c_str(), 0777) == 0;
        if (!made_ && errno != EEXIST) {
            throwFileError("Ordner kann nicht angelegt werden", path_, errno);
        }
        folder_ = FileDescriptor(
            ::openat(parent_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder_) {
        int reason = errno;
        made_ = false; // whatever is there now is not known to be ours
        // A link in its place says so rather than "not a folder".
        struct stat there {};
        if (reason == ENOTDIR && ::fstatat(parent_.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(there.st_mode)) {
            reason = ELOOP;
        }
        throwFileError("open", path_, reason);
    }
    struct stat info {};
    if (::fstat(folder_.get(), &info) != 0) {
        throwFileError("stat", path_, errno);
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

ExtractionTarget::~ExtractionTarget() {
    if (!made_) {
        return;
    }
    // Only the folder made here, and only while nothing is in it.
    const std::string name = path_.filename().string();
    struct stat info {};
    if (::fstatat(parent_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device_ &&
        info.st_ino == inode_) {
        ::unlinkat(parent_.get(), name.c_str(), AT_REMOVEDIR);
    }
}

bool ExtractionTarget::inPlace() const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(folder_.get(), &opened) == 0 && opened.st_nlink > 0 &&
           ::stat(path_.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_;
}

} // namespace loomia
