#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace loomia::updates {

// Waits until a process (not necessarily our child) has exited.  False on time-out.
bool waitForExit(pid_t pid, std::chrono::milliseconds timeout);

// Starts a program in a session of its own, detached from ours, with
// standard input on /dev/null.  Returns its id (-1 when it could not start).
pid_t startDetached(const std::filesystem::path& program);

enum class Acknowledgement {
    acknowledged,
    // The started program exited with the marker still in place.
    exited,
    timedOut,
};

// Waits until the marker is gone (the started program claimed it), the
// program (our child) exits first, or the time runs out.
Acknowledgement waitForAcknowledgement(pid_t started, const std::filesystem::path& marker,
                                       std::chrono::milliseconds timeout);

} // namespace loomia::updates
