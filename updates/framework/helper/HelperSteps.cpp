/*
 * Parses and checks the update helper's command line, and holds the steps that bring an
 * installation to a settled state. The swap state read from disk by swapState decides what each
 * entry point does. reachSwapped either finishes an interrupted swap or makes a fresh one after
 * Loomia quits, and recoverAfterHelperEnded is the guardian's way back to the old release. Both
 * use rollBack, putOldReleaseBack and relaunchAndClean, which ends by removing the staging folder.
 * Every failure path returns status 1.
 */
#include "updates/framework/helper/HelperSteps.h"

#include "updates/framework/helper/ProcessWait.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace loomia::updates {

std::optional<HelperArguments> parseHelperArguments(int argc, char** argv) {
    // The program name plus key and value pairs always gives an odd count; for example argc 5 is
    // two pairs, and an even count means a key lacks its value.
    if (argc % 2 != 1) {
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> values;
    // A repeated key keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        values[argv[i]] = argv[i + 1];
    }
    const auto number = [&](std::string_view key, int fallback) {
        const auto found = values.find(key);
        // atoi yields 0 for text that is not a number, so a bad timeout then fails the
        // positive-timeout check below.
        return found == values.end() ? fallback : std::atoi(found->second.c_str());
    };
    HelperArguments arguments;
    arguments.pid = number("--pid", 0);
    // A missing key reads as an empty path, which is not absolute and so fails validation.
    arguments.plan.installFolder = values["--install-folder"];
    arguments.plan.staging = values["--staging"];
    arguments.relaunch = values["--relaunch"];
    arguments.lockDescriptor = number("--lock-descriptor", -1);
    arguments.quitTimeout = number("--quit-timeout", arguments.quitTimeout);
    arguments.startTimeout = number("--start-timeout", arguments.startTimeout);
    const InstallPlan& plan = arguments.plan;
    // The staging folder is removed at the end: it must be one beside the install folder.
    const std::string stagingName = plan.staging.filename().string();
    // Normalising the install folder first makes the parent comparison meaningful. The staging
    // name must be longer than stagingPrefix, so the prefix alone is refused. The relaunch path
    // must be relative because it is joined under the install folder.
    const bool valid = arguments.pid >= 0 && plan.installFolder.is_absolute() &&
                       plan.installFolder == plan.installFolder.lexically_normal() &&
                       plan.staging.is_absolute() &&
                       plan.staging.parent_path() == plan.installFolder.parent_path() &&
                       stagingName.starts_with(stagingPrefix) && stagingName.size() > stagingPrefix.size() &&
                       !arguments.relaunch.empty() && arguments.relaunch.is_relative() &&
                       arguments.quitTimeout > 0 && arguments.startTimeout > 0;
    return valid ? std::optional(arguments) : std::nullopt;
}

void reportFromHelper(const std::string& message) {
    std::fprintf(stderr, "loomia-update-helper: %s\n", message.c_str());
}

// Raising SIGKILL ends the helper at once, with no clean-up, so tests can reach the recovery paths
// at the named step.
void endHereWhenAsked(const char* step) {
    const char* asked = std::getenv("LOOMIA_UPDATE_HELPER_KILLED_AT");
    if (asked != nullptr && std::string_view(asked) == step) {
        std::raise(SIGKILL);
    }
}

// Relaunches before removing staging, then passes the status through so callers can return it
// directly.
int relaunchAndClean(const HelperArguments& arguments, int status, bool relaunch) {
    if (relaunch) {
        startDetached(arguments.plan.installFolder / arguments.relaunch);
    }
    removeStagingFolder(arguments.plan.staging);
    return status;
}

// Kills the started release's process group (negative id) and then the process itself; -1 skips
// this. When the restore fails, staging is kept because it still holds the old release.
int rollBack(const HelperArguments& arguments, pid_t started, bool relaunch) {
    if (started > 0) {
        ::kill(-started, SIGKILL);
        ::kill(started, SIGKILL);
    }
    endHereWhenAsked("rollback");
    std::string message;
    if (!restoreOldRelease(arguments.plan, message)) {
        reportFromHelper(message);
        return 1;
    }
    return relaunchAndClean(arguments, 1, relaunch);
}

namespace {

// Moves the staged old release back to the empty install folder's path
// (a swap or rollback by renames stopped between its two steps).
int putOldReleaseBack(const HelperArguments& arguments, bool relaunch) {
    const InstallPlan& plan = arguments.plan;
    // Any failure here keeps the staging folder, since the old release lives in it.
    if (std::rename(plan.oldRelease().c_str(), plan.installFolder.c_str()) != 0) {
        reportFromHelper("cannot move the old release back; it is in " + plan.oldRelease().string());
        return 1;
    }
    return relaunchAndClean(arguments, 1, relaunch);
}

} // namespace

// Returns none once the new release is in place and the caller may carry on. Otherwise it returns
// the helper's exit status.
std::optional<int> reachSwapped(const HelperArguments& arguments) {
    const InstallPlan& plan = arguments.plan;
    std::string message;
    switch (swapState(plan)) {
    case SwapState::swapped:
        return std::nullopt;
    case SwapState::rollbackClaimed:
        return rollBack(arguments, -1);
    case SwapState::halfRolledBack:
        // The failed release is already out of the way.
        return putOldReleaseBack(arguments, true);
    case SwapState::halfSwapped:
        // The old release is already out, so finishing the swap only needs this one rename.
        if (std::rename(plan.newRelease().c_str(), plan.installFolder.c_str()) == 0) {
            return std::nullopt;
        }
        reportFromHelper("cannot move the new release in; the old one goes back");
        return putOldReleaseBack(arguments, true);
    case SwapState::untouched:
        break;
    }
    // A pid of 0 skips the wait. On a time-out Loomia is still running, so nothing is relaunched.
    if (arguments.pid > 0 && !waitForExit(arguments.pid, std::chrono::seconds(arguments.quitTimeout))) {
        reportFromHelper("Loomia did not quit; nothing was changed");
        removeStagingFolder(plan.staging);
        return 1;
    }
    switch (swapInstallFolder(plan, message, SwapMethod::automatic, [] { endHereWhenAsked("swap"); })) {
    case SwapOutcome::swapped:
        return std::nullopt;
    // Staging is kept and nothing is relaunched.
    case SwapOutcome::broken:
        reportFromHelper(message);
        return 1;
    case SwapOutcome::nothingChanged:
    case SwapOutcome::rolledBack:
        reportFromHelper(message);
        return relaunchAndClean(arguments, 1);
    }
    return 1;
}

void recoverAfterHelperEnded(const HelperArguments& arguments, const std::function<void()>& endStarted,
                             bool relaunch) {
    const InstallPlan& plan = arguments.plan;
    switch (swapState(plan)) {
    case SwapState::swapped:
        // Only one of the guardian and the new release can claim the marker. Losing the claim
        // means the update was confirmed, so nothing is undone.
        if (!claimInstalledMarker(plan.installFolder, "rollback")) {
            return; // the new release confirmed itself at this very moment
        }
        [[fallthrough]];
    case SwapState::rollbackClaimed:
        reportFromHelper("the update helper was ended before the new release confirmed itself; the old "
                         "release goes back");
        // Ends the release the helper started before its folder is moved out.
        endStarted();
        rollBack(arguments, -1, relaunch);
        return;
    case SwapState::halfSwapped:
    case SwapState::halfRolledBack:
        reportFromHelper("the update helper was ended between two renames; the old release goes back");
        putOldReleaseBack(arguments, relaunch);
        return;
    case SwapState::untouched:
        break;
    }
    // Never swapped (Loomia was still quitting), or the rollback was done
    // and only its relaunch and clean-up were left.
    const auto staging = OpenedStaging::open(plan.staging);
    // An "old" or "failed" entry shows that a swap took place and the rollback already finished.
    // Only then is a relaunch due; otherwise Loomia may never have quit.
    const bool rolledBack = staging && (staging->holds("old") || staging->holds("failed"));
    relaunchAndClean(arguments, 1, relaunch && rolledBack);
}

} // namespace loomia::updates
