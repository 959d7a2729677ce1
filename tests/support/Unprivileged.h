#pragma once

namespace loomia::test {

// Permission tests say nothing when run as root, who may read and write
// anything.  As root, this runs the current test again in a copy of the test
// program as the unprivileged user "nobody" and records that run's result as
// this test's; it returns true, and the caller returns at once.  Otherwise
// (not root) it returns false and the test goes on as usual.
bool rerunAsUnprivilegedUser();

} // namespace loomia::test
