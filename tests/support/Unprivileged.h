#pragma once

#include <string>
#include <vector>

namespace loomia::test {

// Permission tests say nothing when run as root, who may read and write
// anything.  As root, this runs the current test again in a copy of the test
// program as the unprivileged user "nobody" and records that run's result as
// this test's; it returns true, and the caller returns at once.  Otherwise
// (not root) it returns false and the test goes on as usual.
bool rerunAsUnprivilegedUser();

// The start of a command line that runs a program as a second local user,
// "nobody", for a test that needs someone else on the machine (for example
// someone who may write in a shared folder).  Empty unless this process is
// root with setpriv at hand: only root may run as someone else.
std::vector<std::string> asOtherUser();

} // namespace loomia::test
