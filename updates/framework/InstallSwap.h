#pragma once

#include <filesystem>
#include <string>

namespace loomia::updates {

// The folders of one installation of an update.  The staging folder sits
// next to the install folder (same file system, so every step is a
// rename) and is named ".loomia-update-…"; it holds the unpacked new
// release in "new" and receives the replaced release as "old".
struct InstallPlan {
    std::filesystem::path installFolder;
    std::filesystem::path staging;

    std::filesystem::path newRelease() const { return staging / "new"; }
    std::filesystem::path oldRelease() const { return staging / "old"; }
    std::filesystem::path failedRelease() const { return staging / "failed"; }
};

// The prefix of every staging folder's name.
inline constexpr std::string_view stagingPrefix = ".loomia-update-";

// The marker in a freshly swapped install folder: it names the staging
// folder that still holds the old release.  The relaunched program removes
// it (acknowledgeInstalledUpdate); until then the helper may still roll back.
std::filesystem::path installedMarker(const std::filesystem::path& installFolder);

enum class SwapOutcome {
    swapped,
    // The first rename failed: the install folder is untouched.
    nothingChanged,
    // The new release could not be moved in; the old one is back in place.
    rolledBack,
    // Even the way back failed; `message` says where the old release is.
    broken,
};

// install folder → staging/old, staging/new → install folder, then the
// marker.  Any failure after the first rename undoes it.
SwapOutcome swapInstallFolder(const InstallPlan& plan, std::string& message);

// Puts the old release back: install folder → staging/failed,
// staging/old → install folder.  False when that failed (message says why).
bool restoreOldRelease(const InstallPlan& plan, std::string& message);

// Claims the marker for one side: renames it to "<marker>.<claim>".  Only
// one of the relaunched program (acknowledging) and the helper (rolling
// back) can win; the other then finds it gone.
bool claimInstalledMarker(const std::filesystem::path& installFolder, const std::string& claim);

// Run by Loomia at launch: when this install folder carries the marker,
// claims it and removes the staging folder it names with the old release.
// Returns true when an update was acknowledged.  A marker naming anything
// but a staging folder next to the install folder is removed and ignored.
bool acknowledgeInstalledUpdate(const std::filesystem::path& installFolder);

} // namespace loomia::updates
