/*
 * Every path below the target is reached by opening one folder at a time relative to the previous
 * descriptor, starting from the descriptor the constructor takes once. Folders are made with
 * mkdirat and then opened without following links, files and links are made only where no name
 * exists yet, and describe builds the readable path used in messages.
 */
#include "tools/toolsupport/SafeTarget.h"

#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace loomia::tools {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

SafeTarget::SafeTarget(const std::filesystem::path& folder) : path_(folder) {
    // EEXIST is accepted so an existing target is reused; only the last level is created, so a
    // missing parent fails here.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        failWithErrno("cannot create " + folder.string());
    }
    // The target itself is the caller's choice and may be reached through a
    // link; only what lies below it is guarded.
    root_ = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_) {
        failWithErrno("cannot open " + folder.string());
    }
}

FileDescriptor SafeTarget::folder(std::span<const std::string> pieces) const {
    // A duplicate is walked and replaced step by step, so root_ stays open for later calls; with
    // no pieces the result is this duplicate of the target itself.
    FileDescriptor current(::dup(root_.get()));
    if (!current) {
        failWithErrno("cannot open " + path_.string());
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const char* name = pieces[i].c_str();
        // An existing entry is tolerated here; the openat below decides whether it is a usable
        // folder.
        if (::mkdirat(current.get(), name, 0777) != 0 && errno != EEXIST) {
            failWithErrno("cannot create " + describe(pieces.first(i + 1)));
        }
        FileDescriptor next(::openat(current.get(), name, folderFlags));
        if (!next) {
            // O_NOFOLLOW makes a link fail with ELOOP and an ordinary file fails with ENOTDIR, so
            // neither is entered.
            if (errno == ELOOP || errno == ENOTDIR) {
                throw ToolError("not a folder (refusing to follow a link or replace a file): " +
                                describe(pieces.first(i + 1)));
            }
            failWithErrno("cannot open " + describe(pieces.first(i + 1)));
        }
        current = std::move(next);
    }
    return current;
}

FileDescriptor SafeTarget::parentOf(std::span<const std::string> pieces) const {
    if (pieces.empty()) {
        throw ToolError("an entry without a name cannot be written into " + path_.string());
    }
    return folder(pieces.first(pieces.size() - 1));
}

FileDescriptor SafeTarget::createFile(std::span<const std::string> pieces, mode_t mode) const {
    const FileDescriptor parent = parentOf(pieces);
    // O_EXCL with O_CREAT fails with EEXIST for any existing name, a link included, so nothing
    // already there is opened or truncated.
    FileDescriptor file(::openat(parent.get(), pieces.back().c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file) {
        if (errno == EEXIST) {
            throw ToolError("already exists, not overwritten: " + describe(pieces));
        }
        failWithErrno("cannot create " + describe(pieces));
    }
    return file;
}

void SafeTarget::createSymlink(std::span<const std::string> pieces, const std::string& linkText) const {
    const FileDescriptor parent = parentOf(pieces);
    if (::symlinkat(linkText.c_str(), parent.get(), pieces.back().c_str()) != 0) {
        if (errno == EEXIST) {
            throw ToolError("already exists, not overwritten: " + describe(pieces));
        }
        failWithErrno("cannot create the link " + describe(pieces));
    }
}

void SafeTarget::removeFile(std::span<const std::string> pieces) const noexcept {
    try {
        const FileDescriptor parent = parentOf(pieces);
        ::unlinkat(parent.get(), pieces.back().c_str(), 0);
    } catch (...) {
        // Best effort: the caller is already reporting the real failure.
    }
}

std::string SafeTarget::describe(std::span<const std::string> pieces) const {
    std::filesystem::path full = path_;
    for (const std::string& piece : pieces) {
        full /= piece;
    }
    return full.string();
}

} // namespace loomia::tools
