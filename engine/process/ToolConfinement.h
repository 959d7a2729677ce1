#pragma once

#include <sys/types.h>

namespace loomia {

// Keeps a tool that reads an archive from changing anything outside the one
// folder it works in, whatever the archive makes it do (a link followed by a
// chmod, a hard link to a file elsewhere, a bug of the tool's own): the tool
// runs in a mount namespace of its own (and, unless we are root, a user
// namespace of its own, mapped to our own user and group) in which every
// file system is read-only.  Only its folder is writable there, through a
// fresh bind mount made from the open folder, not from a path; a link or
// hard link from there to anywhere else leads to read-only ground, and a
// hard link into the folder from elsewhere crosses mounts and is refused.
// As root the tool also loses CAP_SYS_ADMIN, so it cannot undo any of it.

// What the new process needs, worked out beforehand: it may only make
// system calls once it runs.
struct ConfinementPlan {
    bool ownUserNamespace = false;
    // "<id> <id> 1": our user and group inside the user namespace.
    char userMap[32] = {};
    char groupMap[32] = {};
};

// The plan for the calling process's user.
ConfinementPlan confinementPlan();

// Whether the new process must have its own copy of the memory.  The engine
// keeps its own memory from other processes (not dumpable: it holds
// passwords); a process sharing it could not write its own user maps
// without opening that memory up.
inline bool ownMemory(const ConfinementPlan& plan) {
    return plan.ownUserNamespace;
}

// In the new process, before it runs the tool: makes the open `folder` its
// working folder and the only place it can change.  System calls only;
// returns 0, or -1 with errno set.  With a user namespace of its own the
// process makes itself dumpable, so it must run on its own copy of the
// memory (ownMemory()), never on the caller's.  The process must not use a descriptor
// of a folder opened before this (it would lead outside), so the tool's
// working folder is this one or a path taken from here.
int confineToFolder(const ConfinementPlan& plan, int folder) noexcept;

// Whether tools can be confined here: the kernel may refuse the namespaces
// (a container without them, a policy against unprivileged user
// namespaces).  Found out once per process by confining a harmless program.
// The environment entry "LOOMIA_TOOL_CONFINEMENT=off" makes it false, so
// tests reach the other way of keeping archives in bounds.
bool toolConfinementAvailable();

} // namespace loomia
