#pragma once

#include "updates/framework/InstallSwap.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace loomia::updates {

// What one run of the update helper works on (its command line).
struct HelperArguments {
    // Loomia, which the helper waits for before it swaps (0: none).
    pid_t pid = 0;
    InstallPlan plan;
    // The program to start, relative to the install folder.
    std::filesystem::path relaunch;
    int lockDescriptor = -1;
    int quitTimeout = 300;
    int startTimeout = 120;
};

// Parses "--install-folder DIR --staging DIR --relaunch PROGRAM [--pid PID]
// [--lock-descriptor FD] [--quit-timeout S] [--start-timeout S]"; none when
// something is missing or the staging folder is not one beside the install folder.
std::optional<HelperArguments> parseHelperArguments(int argc, char** argv);

void reportFromHelper(const std::string& message);

// Ends the helper the way a kill would, at the step the tests name in
// LOOMIA_UPDATE_HELPER_KILLED_AT ("swap", "rollback").
void endHereWhenAsked(const char* step);

// Starts the release in the install folder (unless `relaunch` is false) and
// removes the staging folder.  Returns `status`.
int relaunchAndClean(const HelperArguments& arguments, int status, bool relaunch = true);

// Puts the old release back after the new one failed (the marker is
// already claimed for the rollback), ending the new release's process
// `started` (and its group) when there is one, and starts the old release
// unless `relaunch` is false.  Returns the helper's exit status.
int rollBack(const HelperArguments& arguments, pid_t started, bool relaunch = true);

// Brings the plan to "swapped": swaps, or finishes a swap a helper ended
// half-way.  Returns the exit status when there is nothing more to do.
std::optional<int> reachSwapped(const HelperArguments& arguments);

// The guardian's work when the helper ended before it finished: whatever
// step it stopped at, the old release goes back in place (the new one,
// when it was swapped in, was never confirmed; `endStarted` ends it when it
// runs), it is started unless `relaunch` is false, and the staging folder goes.
void recoverAfterHelperEnded(const HelperArguments& arguments, const std::function<void()>& endStarted,
                             bool relaunch);

} // namespace loomia::updates
