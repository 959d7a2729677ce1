#pragma once

#include <sys/types.h>

namespace loomia::test {

// True when the process no longer runs: gone, or a zombie whose parent (not
// necessarily this process) has not collected it yet.
bool processEnded(pid_t pid);

// True while the process is blocked in open() or openat(), e.g. on a FIFO
// that has no writer.
bool waitingInOpen(pid_t pid);

} // namespace loomia::test
