// loomia-update-helper: installs a downloaded, verified and unpacked update.
//
//   loomia-update-helper --install-folder DIR --staging DIR --relaunch RELATIVE-PROGRAM
//                        [--pid PID] [--lock-descriptor FD]
//                        [--quit-timeout SECONDS] [--start-timeout SECONDS]
//
// Waits for Loomia (PID) to exit, swaps the install folder with the new
// release in STAGING/new (one atomic exchange where the file system has it,
// else two renames), relaunches the program and waits until the relaunched
// program acknowledges the update by claiming the marker.  When the new
// release exits before that, or does not acknowledge in time, the old
// release is put back and relaunched.
//
// The helper holds the staging folder's lock while it works: the one Loomia
// hands over as descriptor FD, else it takes it.  Started again on a staging
// folder whose helper was ended, it carries on from where that one stopped:
// it finishes a half-done swap (or rollback), and relaunches and waits for
// an unacknowledged release as after a swap of its own.
//
// Exit status 0 when the update is installed, 1 when it was rolled back or
// never started, 2 on wrong arguments.

#include "updates/framework/InstallSwap.h"
#include "updates/framework/helper/ProcessWait.h"

#include "engine/files/WorkFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

using loomia::updates::InstallPlan;

struct Arguments {
    pid_t pid = 0;
    InstallPlan plan;
    std::filesystem::path relaunch;
    int lockDescriptor = -1;
    int quitTimeout = 300;
    int startTimeout = 120;
};

bool parseArguments(int argc, char** argv, Arguments& arguments) {
    std::map<std::string, std::string, std::less<>> values;
    for (int i = 1; i + 1 < argc; i += 2) {
        values[argv[i]] = argv[i + 1];
    }
    if (argc % 2 != 1) {
        return false;
    }
    const auto number = [&](std::string_view key, int fallback) {
        const auto found = values.find(key);
        return found == values.end() ? fallback : std::atoi(found->second.c_str());
    };
    arguments.pid = number("--pid", 0);
    arguments.plan.installFolder = values["--install-folder"];
    arguments.plan.staging = values["--staging"];
    arguments.relaunch = values["--relaunch"];
    arguments.lockDescriptor = number("--lock-descriptor", -1);
    arguments.quitTimeout = number("--quit-timeout", arguments.quitTimeout);
    arguments.startTimeout = number("--start-timeout", arguments.startTimeout);
    const InstallPlan& plan = arguments.plan;
    // The staging folder is removed at the end: it must be one beside the install folder.
    const std::string stagingName = plan.staging.filename().string();
    return arguments.pid >= 0 && plan.installFolder.is_absolute() &&
           plan.installFolder == plan.installFolder.lexically_normal() && plan.staging.is_absolute() &&
           plan.staging.parent_path() == plan.installFolder.parent_path() &&
           stagingName.starts_with(loomia::updates::stagingPrefix) &&
           stagingName.size() > loomia::updates::stagingPrefix.size() && !arguments.relaunch.empty() &&
           arguments.relaunch.is_relative() && arguments.quitTimeout > 0 && arguments.startTimeout > 0;
}

void report(const std::string& message) {
    std::fprintf(stderr, "loomia-update-helper: %s\n", message.c_str());
}

// Ends the helper the way a kill would, at the step the tests name.
void endHereWhenAsked(const char* step) {
    const char* asked = std::getenv("LOOMIA_UPDATE_HELPER_KILLED_AT");
    if (asked != nullptr && std::string_view(asked) == step) {
        std::raise(SIGKILL);
    }
}

// Starts the release in the install folder and removes the staging folder.
int relaunchAndClean(const Arguments& arguments, int status) {
    loomia::updates::startDetached(arguments.plan.installFolder / arguments.relaunch);
    loomia::removeWorkTree(arguments.plan.staging);
    return status;
}

// Puts the old release back after the new one failed to start (the marker
// is already claimed for it), and starts it.
int rollBack(const Arguments& arguments, pid_t started) {
    if (started > 0) {
        ::kill(-started, SIGKILL);
        ::kill(started, SIGKILL);
    }
    std::string message;
    if (!loomia::updates::restoreOldRelease(arguments.plan, message)) {
        report(message);
        return 1;
    }
    return relaunchAndClean(arguments, 1);
}

// Brings the plan to "swapped": swaps, or finishes a swap a helper ended
// half-way.  Returns the exit status when there is nothing more to do.
std::optional<int> reachSwapped(const Arguments& arguments) {
    using loomia::updates::SwapState;
    const InstallPlan& plan = arguments.plan;
    std::string message;
    switch (loomia::updates::swapState(plan)) {
    case SwapState::swapped:
        return std::nullopt;
    case SwapState::rollbackClaimed:
        return rollBack(arguments, -1);
    case SwapState::halfRolledBack:
        // The failed release is already out of the way.
        if (std::rename(plan.oldRelease().c_str(), plan.installFolder.c_str()) != 0) {
            report("cannot move the old release back; it is in " + plan.oldRelease().string());
            return 1;
        }
        return relaunchAndClean(arguments, 1);
    case SwapState::halfSwapped:
        if (std::rename(plan.newRelease().c_str(), plan.installFolder.c_str()) == 0) {
            return std::nullopt;
        }
        report("cannot move the new release in; the old one goes back");
        if (std::rename(plan.oldRelease().c_str(), plan.installFolder.c_str()) != 0) {
            report("cannot move the old release back either; it is in " + plan.oldRelease().string());
            return 1;
        }
        return relaunchAndClean(arguments, 1);
    case SwapState::untouched:
        break;
    }
    if (arguments.pid > 0 &&
        !loomia::updates::waitForExit(arguments.pid, std::chrono::seconds(arguments.quitTimeout))) {
        report("Loomia did not quit; nothing was changed");
        loomia::removeWorkTree(plan.staging);
        return 1;
    }
    switch (loomia::updates::swapInstallFolder(plan, message, loomia::updates::SwapMethod::automatic,
                                               [] { endHereWhenAsked("swap"); })) {
    case loomia::updates::SwapOutcome::swapped:
        return std::nullopt;
    case loomia::updates::SwapOutcome::broken:
        report(message);
        return 1;
    case loomia::updates::SwapOutcome::nothingChanged:
    case loomia::updates::SwapOutcome::rolledBack:
        report(message);
        return relaunchAndClean(arguments, 1);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        report("usage: --install-folder DIR --staging DIR --relaunch PROGRAM [--pid PID] [--lock-descriptor "
               "FD]");
        return 2;
    }
    const InstallPlan& plan = arguments.plan;
    std::optional<loomia::updates::StagingLock> lock;
    if (arguments.lockDescriptor >= 0) {
        lock = loomia::updates::StagingLock::adopt(arguments.lockDescriptor);
    } else {
        lock = loomia::updates::StagingLock::take(plan);
    }
    if (!lock) {
        report("another process is at work in " + plan.staging.string());
        return 1;
    }
    if (const auto finished = reachSwapped(arguments)) {
        return *finished;
    }

    const pid_t started = loomia::updates::startDetached(plan.installFolder / arguments.relaunch);
    if (started <= 0) {
        report("cannot start the new release");
        return loomia::updates::claimInstalledMarker(plan.installFolder, "rollback") ? rollBack(arguments, -1)
                                                                                     : 0;
    }
    const auto outcome =
        loomia::updates::waitForAcknowledgement(started, loomia::updates::installedMarker(plan.installFolder),
                                                std::chrono::seconds(arguments.startTimeout));
    if (outcome == loomia::updates::Acknowledgement::acknowledged) {
        return 0;
    }
    // The new release exited or stayed silent: roll back, unless it
    // acknowledged at the very last moment.
    if (!loomia::updates::claimInstalledMarker(plan.installFolder, "rollback")) {
        return 0;
    }
    report("the new release did not start; the old one is back");
    return rollBack(arguments, outcome == loomia::updates::Acknowledgement::exited ? -1 : started);
}
