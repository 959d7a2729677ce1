#pragma once

#include "engine/process/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomia::updates {

// The prefix of every staging folder's name.
inline constexpr std::string_view stagingPrefix = ".loomia-update-";

// The file in a staging folder that names the install folder it belongs to
// and whose lock whoever works in the folder holds.
inline constexpr const char* stagingLockName = "lock";

// A staging folder of this user, open.  Staging folders sit beside the
// install folder, whose parent may be shared with other users (a sticky
// folder like /tmp): anyone there can put a folder of that name beside
// ours, fill it with a lock file naming our install folder and swap its
// entries for links while we look.  So a staging folder is reached only
// through its parent's descriptor, never through a link, and counts only
// when this user owns it and no other user can enter it; from then on
// everything in it is reached through its descriptor.  What another user
// can enter or change is never opened up, changed or removed.
class OpenedStaging {
public:
    // None, with `why` (for the log), when `staging` is not such a folder;
    // `why` stays empty when nothing is there.
    static std::optional<OpenedStaging> open(const std::filesystem::path& staging,
                                             std::string* why = nullptr);

    int folder() const { return folder_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // The install folder its lock file names: none when there is no lock
    // file, or it is a link, not a plain file of this user, or too large.
    std::optional<std::string> lockOwner() const;
    // Whether it holds an item of this name (never following a link).
    bool holds(const char* name) const;

    // Removes everything in it without following a link (the lock file
    // last, so a removal cut short is taken up again at the next start),
    // then the folder itself.
    void remove() const;

private:
    OpenedStaging(FileDescriptor parent, FileDescriptor folder, std::filesystem::path path)
        : parent_(std::move(parent)), folder_(std::move(folder)), path_(std::move(path)) {}

    FileDescriptor parent_;
    FileDescriptor folder_;
    std::filesystem::path path_;
};

// Removes a staging folder of this user (see OpenedStaging); anything else
// at that path stays and is logged.
void removeStagingFolder(const std::filesystem::path& staging);

// Whether a user other than this one (root aside) can create, rename or
// remove entries in `folder`: it belongs to another user, or its group or
// everybody may write it (a group counts only when another user is in it).
// Staging beside an install folder is private only where its parent is not.
bool othersCanWrite(const std::filesystem::path& folder);

// Writes a line about the staging folders to standard error (the log of
// the program and the helper).
void logStaging(const std::string& message);

} // namespace loomia::updates
