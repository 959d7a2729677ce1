#pragma once

#include "engine/process/FileDescriptor.h"
#include "updates/framework/StagingFolder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace loomia::updates {

// The folders of one installation of an update.  The staging folder sits
// next to the install folder (same file system, so every step is a
// rename) and is named ".loomia-update-…"; it holds the unpacked new
// release in "new", receives the replaced release as "old", and its "lock"
// names the install folder it belongs to.
struct InstallPlan {
    std::filesystem::path installFolder;
    std::filesystem::path staging;

    std::filesystem::path newRelease() const { return staging / "new"; }
    std::filesystem::path oldRelease() const { return staging / "old"; }
    std::filesystem::path failedRelease() const { return staging / "failed"; }
    std::filesystem::path lockFile() const { return staging / stagingLockName; }
};

// Whoever works in a staging folder holds its lock: the updater from the
// download on, then the update helper, which inherits it.  The kernel drops
// the lock with the last process holding it, so a staging folder whose lock
// is free was left by a Loomia or a helper that was ended.
class StagingLock {
public:
    // Creates the lock file naming `installFolder` in a staging folder of
    // this user (see OpenedStaging) and takes the lock.  None when that fails.
    static std::optional<StagingLock> create(const InstallPlan& plan);
    // Takes the lock of an existing staging folder of this user without
    // waiting.  None when someone holds it, there is none, or the folder or
    // its lock file is not this user's alone.
    static std::optional<StagingLock> take(const InstallPlan& plan);
    static std::optional<StagingLock> take(const OpenedStaging& staging);
    // A descriptor that already holds the lock (the helper's inherited one);
    // it is not passed on to programs started later.
    static StagingLock adopt(int descriptor);

    int descriptor() const { return descriptor_.get(); }

private:
    explicit StagingLock(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor descriptor_;
};

// The marker in a freshly swapped install folder: it names the staging
// folder that still holds the old release.  It is written into the new
// release before the swap, so the install folder never holds the new
// release without it.  The relaunched program removes it
// (acknowledgeInstalledUpdate); until then the helper may still roll back.
std::filesystem::path installedMarker(const std::filesystem::path& installFolder);

enum class SwapOutcome {
    swapped,
    // The swap could not start: the install folder is untouched.
    nothingChanged,
    // The new release could not be moved in; the old one is back in place.
    rolledBack,
    // Even the way back failed; `message` says where the old release is.
    broken,
};

enum class SwapMethod {
    // One atomic exchange (renameat2 with RENAME_EXCHANGE), or two renames
    // where the file system cannot exchange.
    automatic,
    // Always the two renames (install folder → staging/old, staging/new →
    // install folder): between them no program is at the install folder's
    // path, and only the helper started again can finish the swap.
    renames,
};

// Marks the new release, swaps it with the install folder and moves the
// old release to staging/old.  Any failure before the new release is in
// place undoes what was done.  `betweenSteps` runs after the first step
// (the exchange, or the first rename); tests end the helper there.
SwapOutcome swapInstallFolder(const InstallPlan& plan, std::string& message,
                              SwapMethod method = SwapMethod::automatic,
                              const std::function<void()>& betweenSteps = {});

// Puts the old release back (after the marker was claimed for the
// rollback): exchanges it with the install folder, or renames the install
// folder to staging/failed and the old release into its place.  False when
// that failed (message says why).
bool restoreOldRelease(const InstallPlan& plan, std::string& message,
                       SwapMethod method = SwapMethod::automatic);

// Claims the marker for one side: renames it to "<marker>.<claim>".  Only
// one of the relaunched program (acknowledging) and the helper (rolling
// back) can win; the other then finds it gone.
bool claimInstalledMarker(const std::filesystem::path& installFolder, const std::string& claim);

// Where a helper that was ended left this plan's install folder.
enum class SwapState {
    // Nothing swapped yet (or nothing of this plan at all).
    untouched,
    // Stopped between the two renames: no install folder, both releases staged.
    halfSwapped,
    // Swapped and waiting for the acknowledgement (the marker names this staging folder).
    swapped,
    // The marker was claimed for a rollback that did not happen yet.
    rollbackClaimed,
    // Stopped between the two renames of a rollback: no install folder, the
    // old release staged beside the failed one.
    halfRolledBack,
};
SwapState swapState(const InstallPlan& plan);

// Run by Loomia at every launch once it is up (its first window shown, or
// a launch in the background complete), for the install folder it runs
// from (every step is skipped when another process holds the staging
// folder's lock, except the first, which is what the helper waits for):
// 1. Acknowledges an update: when the install folder carries the marker
//    (this launch was started by the helper, or the helper was ended while
//    it waited), claims it and removes the staging folder with the old
//    release.  A marker naming anything but a staging folder next to the
//    install folder is removed and ignored.
// 2. A rollback whose helper was ended after it claimed the marker is not
//    carried out: this launch runs, so the release it runs stays.
// 3. Removes the staging folders of this install folder nobody holds: a
//    download or an unpacked release whose Loomia was ended, or what a
//    helper ended before the swap left; and staging folders whose lock file
//    is gone that never got as far as a swap (an unpacking or a removal cut
//    short).  Only folders of this user that no other user can enter
//    count (OpenedStaging); any other is left alone and logged.
// Returns true when an update was acknowledged.
bool acknowledgeInstalledUpdate(const std::filesystem::path& installFolder);

} // namespace loomia::updates
