#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace loomia::test {

// True when the process no longer runs: gone, or a zombie whose parent (not
// necessarily this process) has not collected it yet.
bool processEnded(pid_t pid);

// True while the process is blocked in open() or openat(), e.g. on a FIFO
// that has no writer.
bool waitingInOpen(pid_t pid);

// A running process and its name (as /proc shows it, at most 15 bytes).
struct RunningProcess {
    pid_t pid;
    std::string name;
};

// The processes that descend from `ancestor` (children, their children and
// so on), zombies left out.
std::vector<RunningProcess> descendantsOf(pid_t ancestor);

} // namespace loomia::test
