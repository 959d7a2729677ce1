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
// A guardian process (a fork of the helper, in a session of its own, sharing
// its lock) watches it: when the helper ends before it has finished (killed,
// also with SIGKILL, or ended with the session), the guardian puts the old
// release back, so the install folder never keeps a release that did not
// confirm itself, whether or not that release can run at all.
//
// LOOMIA_UPDATE_HELPER_KILLED_AT=swap|rollback ends the helper with SIGKILL
// at that step (right after the exchange, right after it claimed the
// rollback), for the tests.
//
// Exit status 0 when the update is installed, 1 when it was rolled back or
// never started, 2 on wrong arguments.

#include "updates/framework/helper/Guardian.h"
#include "updates/framework/helper/HelperSteps.h"
#include "updates/framework/helper/ProcessWait.h"

using namespace loomia::updates;

int main(int argc, char** argv) {
    const auto parsed = parseHelperArguments(argc, argv);
    if (!parsed) {
        reportFromHelper("usage: --install-folder DIR --staging DIR --relaunch PROGRAM [--pid PID] "
                         "[--lock-descriptor FD]");
        return 2;
    }
    const HelperArguments& arguments = *parsed;
    const InstallPlan& plan = arguments.plan;
    std::optional<StagingLock> lock;
    if (arguments.lockDescriptor >= 0 && OpenedStaging::open(plan.staging)) {
        lock = StagingLock::adopt(arguments.lockDescriptor);
    } else if (arguments.lockDescriptor < 0) {
        lock = StagingLock::take(plan);
    }
    if (!lock) {
        reportFromHelper("another process is at work in " + plan.staging.string() +
                         ", or it is not a staging folder of this user's");
        return 1;
    }
    // Without a guardian (no process could be made) the helper still works,
    // as long as it is not ended half-way.
    auto guardian = Guardian::start(arguments);
    if (!guardian) {
        reportFromHelper("cannot start the guardian; carrying on without it");
    }
    if (const auto finished = reachSwapped(arguments)) {
        return *finished;
    }

    const pid_t started = startDetached(plan.installFolder / arguments.relaunch);
    if (started <= 0) {
        reportFromHelper("cannot start the new release");
        return claimInstalledMarker(plan.installFolder, "rollback") ? rollBack(arguments, -1) : 0;
    }
    if (guardian) {
        guardian->started(started);
    }
    const auto outcome = waitForAcknowledgement(started, installedMarker(plan.installFolder),
                                                std::chrono::seconds(arguments.startTimeout));
    if (outcome == Acknowledgement::acknowledged) {
        return 0;
    }
    // The new release exited or stayed silent: roll back, unless it
    // acknowledged at the very last moment.
    if (!claimInstalledMarker(plan.installFolder, "rollback")) {
        return 0;
    }
    reportFromHelper("the new release did not start; the old one is back");
    return rollBack(arguments, outcome == Acknowledgement::exited ? -1 : started);
}
