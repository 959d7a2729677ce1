#pragma once

struct sock_fprog;

namespace loomia {

// A seccomp program that makes mknod and mknodat fail with EPERM for a
// character or block device, a pipe or a socket, and lets everything else
// (a regular file made with mknod) through.  Tools extracting an archive run
// under it, so an archive's device nodes and pipes are never created,
// whoever runs the extraction.  System calls of the 32-bit x32 interface
// are refused as a whole, so the filter cannot be gone round through them.
// The program lives for the whole run of the process.
const sock_fprog& specialFileFilter();

} // namespace loomia
