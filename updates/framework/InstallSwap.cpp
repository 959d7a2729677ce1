/*
 * Moves a staged new release into the install folder and back, and records how far that got so
 * that an interrupted helper can recover. The swap first writes a marker into the new release
 * naming its staging folder, then exchanges or renames the folders. Acknowledging renames that
 * marker to an "ack" claim; a "rollback" claim is resolved on later acknowledgements. swapState
 * reads the markers and which of new, old and failed exist to tell where a swap stopped. A
 * flock-held lock file in the staging folder tells a staging folder in use from an abandoned one.
 */
#include "updates/framework/InstallSwap.h"

#include "engine/files/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace loomia::updates {

namespace {

constexpr const char* markerName = ".loomia-update-installed";
// Markers and lock files are a path long; anything larger is not ours.
constexpr std::streamsize largestNote = 4096;

bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to, std::string& message) {
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    // Failure carries errno's text for the helper's message.
    message = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
    return false;
}

enum class Exchange { done, unsupported, failed };

// Swaps two paths in one step.  File systems without the exchange (and
// kernels before 3.15) answer "unsupported": the caller renames instead.
Exchange exchangePaths(const std::filesystem::path& first, const std::filesystem::path& second,
                       std::string& message) {
    // RENAME_EXCHANGE swaps both names atomically, so the install path never goes missing.
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
        return Exchange::done;
    }
    // Other errors, e.g. a missing path or a refused permission, are real failures and stop the
    // swap.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        return Exchange::unsupported;
    }
    message = "cannot exchange " + first.string() + " and " + second.string() + ": " + std::strerror(errno);
    return Exchange::failed;
}

bool present(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links: a dangling link still counts as present, and a link to
    // a folder is not a folder.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

// The text of a small file we wrote (a marker or a lock file), never through a link.
std::optional<std::string> readNote(const std::filesystem::path& path) {
    // O_NOFOLLOW makes opening fail when the path is a symlink.
    const FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!descriptor) {
        return std::nullopt;
    }
    std::string text(largestNote, '\0');
    // A single read of at most 4096 bytes; anything longer is cut there.
    const ssize_t read = ::read(descriptor.get(), text.data(), text.size());
    if (read < 0) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(read));
    return text;
}

bool writeNote(const std::filesystem::path& path, const std::string& text, std::string& message) {
    // Truncates any older content, so the note holds only this text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        message = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::filesystem::path claimedMarker(const std::filesystem::path& installFolder, const std::string& claim) {
    std::filesystem::path claimed = installedMarker(installFolder);
    // With claim "ack", .loomia-update-installed becomes .loomia-update-installed.ack in the same
    // folder, so the claim is a rename within one folder.
    claimed += "." + claim;
    return claimed;
}

// Only a staging folder beside the install folder may be removed (and
// only one of this user's, which removeStagingFolder sees to).
bool isStagingBeside(const std::filesystem::path& staging, const std::filesystem::path& installFolder) {
    const std::string name = staging.filename().string();
    // The path must be absolute and sit directly in the install folder's parent, with a name
    // longer than the prefix that begins with it.
    return staging.is_absolute() && staging.parent_path() == installFolder.parent_path() &&
           name.size() > stagingPrefix.size() && name.starts_with(stagingPrefix) &&
           name.find('/') == std::string::npos;
}

// Where the old release waits: "old", or still "new" when the helper was
// ended between the exchange and the rename that follows it.
std::filesystem::path stagedOldRelease(const InstallPlan& plan) {
    // After an exchange whose following rename never ran, the install folder and "new" have traded
    // places, so the old release sits in "new".
    return isFolder(plan.oldRelease()) ? plan.oldRelease() : plan.newRelease();
}

// Removes the staging folders of this install folder whose lock is free,
// and the lock-less ones that never reached a swap.  Folders of other users
// and folders they can enter stay, and the log says so.
void removeAbandonedStaging(const std::filesystem::path& installFolder) {
    const std::filesystem::path parent = installFolder.parent_path();
    const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return;
    }
    // Every entry of the parent is visited; names without the staging prefix are skipped.
    for (const std::string& name : folderNames(folder.get())) {
        if (!name.starts_with(stagingPrefix)) {
            continue;
        }
        std::string why;
        const auto staging = OpenedStaging::open(parent / name, &why);
        if (!staging) {
            if (!why.empty()) {
                // Only refusals that give a reason are logged.
                logStaging("left " + (parent / name).string() + " alone: " + why);
            }
            continue;
        }
        if (const auto owner = staging->lockOwner()) {
            // The folder goes only when its lock names this install folder and can be taken, that
            // is, when no process holds it.
            if (*owner == installFolder.string() && StagingLock::take(*staging)) {
                staging->remove();
            }
            continue;
        }
        // No lock file: nobody can be at work in it.  Which install folder
        // it served is unknown, so it goes only while it holds no release
        // a swap moved aside.
        if (staging->holds(stagingLockName) || staging->holds("old") || staging->holds("failed")) {
            logStaging("left " + staging->path().string() +
                       " alone: its lock file is damaged or it holds a " + "replaced release");
            continue;
        }
        staging->remove();
    }
}

} // namespace

std::optional<StagingLock> StagingLock::create(const InstallPlan& plan) {
    const auto staging = OpenedStaging::open(plan.staging);
    if (!staging) {
        return std::nullopt;
    }
    // O_EXCL fails when a lock file already exists, so each staging folder gets its lock file
    // once. It is opened relative to the already opened folder, with mode 0600.
    const int descriptor = ::openat(staging->folder(), stagingLockName,
                                    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return std::nullopt;
    }
    StagingLock lock(descriptor);
    const std::string owner = plan.installFolder.string();
    // The lock is taken before the owner is written; any failure returns no lock.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 ||
        ::write(descriptor, owner.data(), owner.size()) != static_cast<ssize_t>(owner.size())) {
        return std::nullopt;
    }
    return lock;
}

std::optional<StagingLock> StagingLock::take(const InstallPlan& plan) {
    const auto staging = OpenedStaging::open(plan.staging);
    return staging ? take(*staging) : std::nullopt;
}

std::optional<StagingLock> StagingLock::take(const OpenedStaging& staging) {
    // O_NONBLOCK keeps the open from waiting if the name is a FIFO; fstat then rejects anything
    // but a regular file owned by this user.
    const int descriptor =
        ::openat(staging.folder(), stagingLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        return std::nullopt;
    }
    StagingLock lock(descriptor);
    struct stat info {};
    // LOCK_NB makes a lock held by a running helper fail at once instead of waiting.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        return std::nullopt;
    }
    return lock;
}

StagingLock StagingLock::adopt(int descriptor) {
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    return StagingLock(descriptor);
}

std::filesystem::path installedMarker(const std::filesystem::path& installFolder) {
    return installFolder / markerName;
}

SwapOutcome swapInstallFolder(const InstallPlan& plan, std::string& message, SwapMethod method,
                              const std::function<void()>& betweenSteps) {
    // Both folders must exist before anything is written.
    if (!isFolder(plan.newRelease()) || !isFolder(plan.installFolder)) {
        message = "nothing to swap: " + plan.newRelease().string() + " or " + plan.installFolder.string() +
                  " is missing";
        return SwapOutcome::nothingChanged;
    }
    // The marker is written into the new release before any move, so it arrives in the install
    // folder with the release and names the staging folder it came from.
    const std::filesystem::path newMarker = installedMarker(plan.newRelease());
    std::error_code ignored;
    if (!writeNote(newMarker, plan.staging.string(), message)) {
        return SwapOutcome::nothingChanged;
    }
    if (method == SwapMethod::automatic) {
        switch (exchangePaths(plan.installFolder, plan.newRelease(), message)) {
        case Exchange::done:
            if (betweenSteps) {
                betweenSteps();
            }
            // Only for clarity: recovery finds the old release in "new" as well.
            std::rename(plan.newRelease().c_str(), plan.oldRelease().c_str());
            return SwapOutcome::swapped;
        case Exchange::failed:
            // A failed exchange moved nothing, so only the marker is taken back.
            std::filesystem::remove(newMarker, ignored);
            return SwapOutcome::nothingChanged;
        case Exchange::unsupported:
            break;
        }
    }
    // The two-rename fallback leaves no install folder between the renames, which swapState
    // reports as halfSwapped.
    if (!renamePath(plan.installFolder, plan.oldRelease(), message)) {
        std::filesystem::remove(newMarker, ignored);
        return SwapOutcome::nothingChanged;
    }
    // betweenSteps runs after the first move in either method, at the half-way point.
    if (betweenSteps) {
        betweenSteps();
    }
    if (renamePath(plan.newRelease(), plan.installFolder, message)) {
        return SwapOutcome::swapped;
    }
    std::string restoreMessage;
    // The new release could not move in, so the old one is put back. If that fails too, the
    // install folder is missing and the outcome is broken.
    if (!renamePath(plan.oldRelease(), plan.installFolder, restoreMessage)) {
        message += "; " + restoreMessage;
        return SwapOutcome::broken;
    }
    return SwapOutcome::rolledBack;
}

bool restoreOldRelease(const InstallPlan& plan, std::string& message, SwapMethod method) {
    // The exchange puts the current release where the old one waited. The rename path moves the
    // current release to "failed" first, then the old release in.
    const std::filesystem::path old = stagedOldRelease(plan);
    if (method == SwapMethod::automatic) {
        switch (exchangePaths(plan.installFolder, old, message)) {
        case Exchange::done:
            return true;
        case Exchange::failed:
            return false;
        case Exchange::unsupported:
            break;
        }
    }
    return renamePath(plan.installFolder, plan.failedRelease(), message) &&
           renamePath(old, plan.installFolder, message);
}

bool claimInstalledMarker(const std::filesystem::path& installFolder, const std::string& claim) {
    // Rename is atomic, so of two claims on the same marker only one succeeds; the other finds the
    // marker gone.
    return std::rename(installedMarker(installFolder).c_str(), claimedMarker(installFolder, claim).c_str()) ==
           0;
}

SwapState swapState(const InstallPlan& plan) {
    // Compared as optionals, so a missing or unreadable note, which reads as nullopt, never equals
    // the staging path.
    const std::optional<std::string> staging(plan.staging.string());
    if (readNote(installedMarker(plan.installFolder)) == staging) {
        return SwapState::swapped;
    }
    if (readNote(claimedMarker(plan.installFolder, "rollback")) == staging) {
        return SwapState::rollbackClaimed;
    }
    // A half state needs the install folder gone: "new" still present means the move-in never ran,
    // and "failed" present means the rollback's move-in never ran.
    if (!present(plan.installFolder) && isFolder(plan.oldRelease())) {
        if (isFolder(plan.newRelease())) {
            return SwapState::halfSwapped;
        }
        if (isFolder(plan.failedRelease())) {
            return SwapState::halfRolledBack;
        }
    }
    return SwapState::untouched;
}

bool acknowledgeInstalledUpdate(const std::filesystem::path& installFolder) {
    // True only when this call claimed the marker; the cleanup below runs either way.
    bool acknowledged = false;
    if (claimInstalledMarker(installFolder, "ack")) {
        const std::filesystem::path claimed = claimedMarker(installFolder, "ack");
        // A missing note gives an empty path, which isStagingBeside rejects because it is not
        // absolute.
        const std::filesystem::path staging(readNote(claimed).value_or(std::string()));
        std::error_code ignored;
        std::filesystem::remove(claimed, ignored);
        if (isStagingBeside(staging, installFolder)) {
            removeStagingFolder(staging);
        }
        acknowledged = true;
    }
    const std::filesystem::path rollback = claimedMarker(installFolder, "rollback");
    // A leftover rollback claim is cleared once its staging folder is gone or its lock is free;
    // while a helper still holds the lock, the claim stays for a later launch.
    if (const auto named = readNote(rollback)) {
        const InstallPlan plan{installFolder, std::filesystem::path(*named)};
        // A note naming no staging folder beside the install folder is dropped without touching
        // any folder.
        if (!isStagingBeside(plan.staging, installFolder)) {
            std::error_code ignored;
            std::filesystem::remove(rollback, ignored);
        } else {
            std::string why;
            const auto staging = OpenedStaging::open(plan.staging, &why);
            std::error_code ignored;
            if (!staging && why.empty()) {
                std::filesystem::remove(rollback, ignored); // its staging folder is gone
            } else if (staging && StagingLock::take(*staging)) {
                std::filesystem::remove(rollback, ignored);
                // The claim is removed before the folder, so a failed removal never leaves a claim
                // pointing at a half-removed folder.
                staging->remove();
            }
        }
    }
    // Runs on every call, whether or not an update was acknowledged.
    removeAbandonedStaging(installFolder);
    return acknowledged;
}

} // namespace loomia::updates
