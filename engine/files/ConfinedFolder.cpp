#include "engine/files/ConfinedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace loomia {

namespace {

[[noreturn]] void throwErrno(const char* operation, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

} // namespace

ConfinedFolder::ConfinedFolder(std::filesystem::path root, int at) : root_(std::move(root)) {
    if (root_.is_absolute()) {
        std::filesystem::create_directories(root_);
        rootFd_ = FileDescriptor(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        rootFd_ =
            FileDescriptor(::openat(at, root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!rootFd_) {
        throwErrno("open", root_, errno);
    }
}

FileDescriptor ConfinedFolder::openFolder(const std::vector<std::string>& components) const {
    FileDescriptor current(::dup(rootFd_.get()));
    if (!current) {
        throwErrno("dup", root_, errno);
    }
    std::filesystem::path reached = root_;
    for (const std::string& component : components) {
        reached /= component;
        // mkdirat never follows a link in the last component: an existing
        // link gives EEXIST and is then refused by O_NOFOLLOW below.
        if (::mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
            throwErrno("mkdir", reached, errno);
        }
        FileDescriptor next(
            ::openat(current.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            throwErrno("open", reached, errno);
        }
        current = std::move(next);
    }
    return current;
}

FileDescriptor ConfinedFolder::createFile(const FileDescriptor& folder, const std::string& name) {
    // O_EXCL makes "already exists" and "create" one atomic step and refuses
    // a link in the name's place without following it.
    return FileDescriptor(
        ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

} // namespace loomia
