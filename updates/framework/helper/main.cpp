// loomia-update-helper: installs a downloaded, verified and unpacked update.
//
//   loomia-update-helper --pid PID --install-folder DIR --staging DIR
//                        --relaunch RELATIVE-PROGRAM
//                        [--quit-timeout SECONDS] [--start-timeout SECONDS]
//
// Waits for Loomia (PID) to exit, swaps the install folder with the new
// release in STAGING/new (each step a rename), relaunches the program and
// waits until the relaunched program acknowledges the update by claiming the
// marker.  When the new release exits before that, or does not acknowledge
// in time, the old release is put back and relaunched.  Exit status 0 when
// the update is installed, 1 when it was rolled back or never started, 2 on
// wrong arguments.

#include "updates/framework/InstallSwap.h"
#include "updates/framework/helper/ProcessWait.h"

#include "engine/files/WorkFolder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

using loomia::updates::InstallPlan;

struct Arguments {
    pid_t pid = 0;
    InstallPlan plan;
    std::filesystem::path relaunch;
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
    arguments.quitTimeout = number("--quit-timeout", arguments.quitTimeout);
    arguments.startTimeout = number("--start-timeout", arguments.startTimeout);
    return arguments.pid > 0 && arguments.plan.installFolder.is_absolute() &&
           arguments.plan.staging.is_absolute() && !arguments.relaunch.empty() &&
           arguments.relaunch.is_relative() && arguments.quitTimeout > 0 && arguments.startTimeout > 0;
}

void report(const std::string& message) {
    std::fprintf(stderr, "loomia-update-helper: %s\n", message.c_str());
}

// Puts the old release back after the new one failed to start, and starts it.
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
    loomia::updates::startDetached(arguments.plan.installFolder / arguments.relaunch);
    loomia::removeWorkTree(arguments.plan.staging);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        report("usage: --pid PID --install-folder DIR --staging DIR --relaunch PROGRAM");
        return 2;
    }
    const InstallPlan& plan = arguments.plan;
    if (!loomia::updates::waitForExit(arguments.pid, std::chrono::seconds(arguments.quitTimeout))) {
        report("Loomia did not quit; nothing was changed");
        loomia::removeWorkTree(plan.staging);
        return 1;
    }

    std::string message;
    switch (loomia::updates::swapInstallFolder(plan, message)) {
    case loomia::updates::SwapOutcome::swapped:
        break;
    case loomia::updates::SwapOutcome::broken:
        report(message);
        return 1;
    case loomia::updates::SwapOutcome::nothingChanged:
    case loomia::updates::SwapOutcome::rolledBack:
        report(message);
        loomia::updates::startDetached(plan.installFolder / arguments.relaunch);
        loomia::removeWorkTree(plan.staging);
        return 1;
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
