#pragma once

#include <string>
#include <vector>

namespace loomia::updates {

// The descriptor a program started by launchDetached() finds the kept one
// under.
inline constexpr int handedOverDescriptor = 3;

// Starts a program that outlives us: in a session of its own, not our child
// (nothing has to wait for it), standard input on /dev/null, the other
// standard streams ours.  `keptDescriptor`, when not -1, is handed over as
// handedOverDescriptor (the update helper inherits the staging folder's lock this
// way, so the lock never lapses between Loomia's exit and the helper's
// start).  False, with `message`, when the program could not be started.
bool launchDetached(const std::string& program, const std::vector<std::string>& arguments, int keptDescriptor,
                    std::string& message);

} // namespace loomia::updates
