#include "engine/files/StagingFolder.h"

#include "engine/files/WorkFolder.h"

#include "engine/process/FileDescriptor.h"
#include "engine/text/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace loomia {

namespace {

using SharedFolder = std::shared_ptr<const FileDescriptor>;

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

FileDescriptor openFolderAt(int parent, const char* name) {
    return FileDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Makes the folder `name` in `parent` (mode 0700) and opens it, refusing
// anything that is not the folder just made: a link, or a folder someone
// else put there under that name in the meantime.  Returns the error number
// on failure.
int makePrivateFolder(int parent, const char* name, FileDescriptor& opened) {
    if (::mkdirat(parent, name, 0700) != 0) {
        return errno;
    }
    opened = openFolderAt(parent, name);
    if (!opened) {
        return errno;
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) {
        return errno;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        opened.reset();
        return EPERM;
    }
    return 0;
}

// The target's absolute path as the user gave it, for records and messages.
std::filesystem::path absoluteTarget(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(target, error);
    return error ? target : absolute;
}

// Makes everything below folder the extracting user's, with the group a new
// item in the target gets, and clears the set-user-ID, set-group-ID and
// sticky bits, so an archive can neither hand its files to someone else
// (a tool run as root restores the archive's owners) nor plant a
// set-user-ID program or a world-writable sticky folder, whoever runs the
// extraction.  A folder keeps set-group-ID only where the target passes it
// on to every new folder anyway.
void settleItems(int folder, uid_t owner, gid_t group, mode_t inheritedFolderBits) {
    for (const std::string& name : folderNames(folder)) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // Nobody else can reach the private folder to swap an item, and a
        // link is changed itself, never followed.
        if (info.st_uid != owner || info.st_gid != group) {
            ::fchownat(folder, name.c_str(), owner, group, AT_SYMLINK_NOFOLLOW);
        }
        if (S_ISLNK(info.st_mode)) {
            continue;
        }
        const bool isFolder = S_ISDIR(info.st_mode);
        const mode_t allowed = isFolder ? inheritedFolderBits : 0;
        if ((info.st_mode & 07000 & ~allowed) != 0) {
            ::fchmodat(folder, name.c_str(), info.st_mode & (0777 | allowed), 0);
        }
        if (isFolder) {
            if (const FileDescriptor child = openFolderAt(folder, name.c_str())) {
                settleItems(child.get(), owner, group, inheritedFolderBits);
            }
        }
    }
}

// RENAME_NOREPLACE, or on file systems without it a check before the rename.
int renameWithoutReplacing(int from, const char* name, int to) {
    if (::renameat2(from, name, to, name, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    struct stat info {};
    if (::fstatat(to, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(from, name, to, name) == 0 ? 0 : errno;
}

// A folder moves to another parent only with write permission on itself (its
// ".." changes): a read-only one of the archive's is opened up for the move
// and closed again through its descriptor, whatever its name leads to by
// then.  Anything else goes as renameWithoutReplacing moves it.
int moveItem(int from, const char* name, int to) {
    const int error = renameWithoutReplacing(from, name, to);
    if (error != EACCES) {
        return error;
    }
    const FileDescriptor folder = openFolderAt(from, name);
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0 || (info.st_mode & S_IWUSR) != 0 ||
        ::fchmod(folder.get(), (info.st_mode & 07777) | S_IWUSR) != 0) {
        return error;
    }
    const int moved = renameWithoutReplacing(from, name, to);
    ::fchmod(folder.get(), info.st_mode & 07777);
    return moved;
}

// Lets the items of a staged folder move out (it stays behind and goes with
// the private folder).
void openForMoving(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
        ::fchmod(folder, (info.st_mode & 07777) | S_IWUSR);
    }
}

// Merges one staged folder into its counterpart in the target, keeping a
// journal of the renames so a failure can put everything back.
class Merge {
public:
    Merge(std::filesystem::path target, const std::function<void(std::string_view)>& kept)
        : target_(std::move(target)), kept_(kept) {}

    void run(const SharedFolder& from, const SharedFolder& to, const std::string& prefix) {
        for (const std::string& name : folderNames(from->get())) {
            const int error = moveItem(from->get(), name.c_str(), to->get());
            if (error == 0) {
                done_.push_back({from, to, name});
                continue;
            }
            if (error != EEXIST) {
                throwFileError("Verschieben in den Zielordner fehlgeschlagen", target_ / (prefix + name),
                               error);
            }
            // Only a real folder merges; a link already in the target is an
            // existing item like any other and is never descended.
            struct stat staged {};
            struct stat present {};
            if (::fstatat(from->get(), name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) == 0 &&
                ::fstatat(to->get(), name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(staged.st_mode) && S_ISDIR(present.st_mode)) {
                auto stagedChild =
                    std::make_shared<const FileDescriptor>(openFolderAt(from->get(), name.c_str()));
                auto presentChild =
                    std::make_shared<const FileDescriptor>(openFolderAt(to->get(), name.c_str()));
                if (*stagedChild && *presentChild) {
                    openForMoving(stagedChild->get());
                    run(stagedChild, presentChild, prefix + name + "/");
                    continue;
                }
            }
            kept_(prefix + name);
        }
    }

    // Puts back what was moved, newest first; best effort.
    void undo() noexcept {
        for (auto move = done_.rbegin(); move != done_.rend(); ++move) {
            moveItem(move->to->get(), move->name.c_str(), move->from->get());
        }
        done_.clear();
    }

private:
    struct Move {
        SharedFolder from;
        SharedFolder to;
        std::string name;
    };
    std::filesystem::path target_;
    const std::function<void(std::string_view)>& kept_;
    std::vector<Move> done_;
};

} // namespace

StagingFolder::StagingFolder(int targetFolder, const std::filesystem::path& target, bool targetMade)
    : target_(target), targetFolder_(::fcntl(targetFolder, F_DUPFD_CLOEXEC, 0)),
      name_(".Loomia-" + makeUuid()), record_(target_ / name_, targetMade) {
    if (!targetFolder_) {
        throwFileError("open", target_, errno);
    }
    make();
}

StagingFolder::StagingFolder(const std::filesystem::path& target, bool targetMade)
    : target_(absoluteTarget(target)),
      // The target itself is the user's choice and may be reached through links.
      targetFolder_(::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      name_(".Loomia-" + makeUuid()), record_(target_ / name_, targetMade) {
    if (!targetFolder_) {
        throwFileError("open", target_, errno);
    }
    make();
}

void StagingFolder::make() {
    // Every error names the target: the private folder is no place the user knows.
    if (const int error = makePrivateFolder(targetFolder_.get(), name_.c_str(), folder_); error != 0) {
        // Whatever is under that name now is not known to be ours: it stays.
        folder_.reset();
        throwFileError("Ordner kann nicht angelegt werden", target_, error);
    }
    if (const int error = makePrivateFolder(folder_.get(), std::string(outputName).c_str(), output_);
        error != 0) {
        remove();
        throwFileError("Ordner kann nicht angelegt werden", target_, error);
    }
}

bool StagingFolder::present() const {
    struct stat folder {};
    struct stat output {};
    return ::fstat(folder_.get(), &folder) == 0 && folder.st_nlink > 0 &&
           ::fstat(output_.get(), &output) == 0 && output.st_nlink > 0;
}

StagingFolder::~StagingFolder() {
    remove();
}

void StagingFolder::remove() noexcept {
    if (!folder_) {
        return;
    }
    output_.reset();
    removeFolderContents(folder_.get());
    // The name may lead elsewhere by now (someone with write access to the
    // target renamed the folder): only the folder we made is removed, and
    // only once it is empty.
    struct stat ours {};
    if (::fstat(folder_.get(), &ours) == 0) {
        const auto isOurs = [&](const std::string& name) {
            struct stat info {};
            return ::fstatat(targetFolder_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                   info.st_dev == ours.st_dev && info.st_ino == ours.st_ino;
        };
        if (isOurs(name_)) {
            ::unlinkat(targetFolder_.get(), name_.c_str(), AT_REMOVEDIR);
        } else {
            for (const std::string& name : folderNames(targetFolder_.get())) {
                if (isOurs(name)) {
                    ::unlinkat(targetFolder_.get(), name.c_str(), AT_REMOVEDIR);
                    break;
                }
            }
        }
    }
    folder_.reset();
}

void StagingFolder::settle() const {
    if (settled_) {
        return;
    }
    struct stat rootInfo {};
    if (::fstat(folder_.get(), &rootInfo) != 0) {
        throwFileError("stat", target_, errno);
    }
    settleItems(output_.get(), ::geteuid(), rootInfo.st_gid, rootInfo.st_mode & S_ISGID);
    settled_ = true;
}

void StagingFolder::moveIntoTarget(const std::function<void(std::string_view)>& kept) const {
    settle();
    auto staged = std::make_shared<const FileDescriptor>(::dup(output_.get()));
    auto target = std::make_shared<const FileDescriptor>(::dup(targetFolder_.get()));
    if (!*staged || !*target) {
        throwFileError("dup", target_, errno);
    }
    Merge merge(target_, kept);
    try {
        merge.run(staged, target, "");
    } catch (...) {
        merge.undo();
        throw;
    }
}

} // namespace loomia
