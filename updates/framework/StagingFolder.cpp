#include "updates/framework/StagingFolder.h"

#include "engine/files/WorkFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace loomia::updates {

namespace {

// Lock files are a path long; anything larger is not ours.
constexpr std::size_t largestLockText = 4096;

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// Removes one item of an open folder nobody else can enter, without
// following a link: a folder with everything in it (opened up through its
// descriptor where an archive left it without write permission).
void removeItem(int folder, const char* name) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(folder, name, 0);
        return;
    }
    const FileDescriptor child(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child) {
        ::fchmod(child.get(), (info.st_mode & 07777) | S_IRWXU);
        removeFolderContents(child.get());
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

std::string userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return found->pw_name;
}

// Whether a group has a member other than this user.  Only this user's
// own primary group can be free of others; any other group counts as shared.
bool groupHasOthers(gid_t group) {
    if (group != ::getegid()) {
        return true;
    }
    std::vector<char> buffer(65536);
    ::group entry{};
    ::group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return true;
    }
    const std::string self = userName(::geteuid());
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (self.empty() || self != *member) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<OpenedStaging> OpenedStaging::open(const std::filesystem::path& staging, std::string* why) {
    const auto refuse = [why](std::string reason) -> std::optional<OpenedStaging> {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    const std::string name = staging.filename().string();
    if (!staging.is_absolute() || !name.starts_with(stagingPrefix) || name.size() <= stagingPrefix.size()) {
        return refuse("not a staging folder's name");
    }
    FileDescriptor parent(::open(staging.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) {
        return refuse(std::string("its folder cannot be opened: ") + std::strerror(errno));
    }
    FileDescriptor folder(
        ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!folder) {
        if (errno == ENOENT) {
            return refuse({}); // gone: nothing to say
        }
        return refuse(errno == ELOOP || errno == ENOTDIR
                          ? std::string("not a folder (a link or a file)")
                          : std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        return refuse(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (info.st_uid != ::geteuid()) {
        return refuse("it belongs to user " + std::to_string(info.st_uid));
    }
    if ((info.st_mode & 077) != 0) {
        return refuse("other users can enter it (mode " + modeText(info.st_mode) + ")");
    }
    return OpenedStaging(std::move(parent), std::move(folder), staging);
}

std::optional<std::string> OpenedStaging::lockOwner() const {
    const FileDescriptor lock(
        ::openat(folder_.get(), stagingLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!lock || ::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        static_cast<std::size_t>(info.st_size) > largestLockText) {
        return std::nullopt;
    }
    std::string text(largestLockText, '\0');
    const ssize_t read = ::read(lock.get(), text.data(), text.size());
    if (read < 0) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(read));
    return text;
}

bool OpenedStaging::holds(const char* name) const {
    struct stat info {};
    return ::fstatat(folder_.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void OpenedStaging::remove() const {
    for (const std::string& name : folderNames(folder_.get())) {
        if (name != stagingLockName) {
            removeItem(folder_.get(), name.c_str());
        }
    }
    removeItem(folder_.get(), stagingLockName);
    // By name in the parent, the one step that cannot go through the
    // folder's descriptor: only an empty folder goes, so should the name
    // lead elsewhere by now, nothing is lost.
    ::unlinkat(parent_.get(), path_.filename().c_str(), AT_REMOVEDIR);
}

void removeStagingFolder(const std::filesystem::path& staging) {
    std::string why;
    if (const auto opened = OpenedStaging::open(staging, &why)) {
        opened->remove();
    } else if (!why.empty()) {
        logStaging("left " + staging.string() + " alone: " + why);
    }
}

bool othersCanWrite(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return true;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return true;
    }
    if ((info.st_mode & S_IWOTH) != 0) {
        return true;
    }
    return (info.st_mode & S_IWGRP) != 0 && groupHasOthers(info.st_gid);
}

void logStaging(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

} // namespace loomia::updates
