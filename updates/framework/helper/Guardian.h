#pragma once

#include "updates/framework/helper/HelperSteps.h"

#include "engine/process/FileDescriptor.h"

#include <sys/types.h>

#include <optional>

namespace loomia::updates {

// The update helper's guardian: a fork of the helper in a session of its
// own that shares the staging folder's lock and does nothing while the
// helper works.  Should the helper end before it has finished (killed, with
// SIGKILL too, or ended with the desktop session), the guardian carries out
// recoverAfterHelperEnded: the old release goes back in place whatever the
// new one does, and is started again unless the guardian itself was asked
// to end (the session is going; it finishes the rollback all the same).
class Guardian {
public:
    // Forks the guardian.  None when it cannot be made.
    static std::optional<Guardian> start(const HelperArguments& arguments);

    Guardian(Guardian&&) = default;
    Guardian& operator=(Guardian&&) = default;
    // Tells the guardian the helper finished: it ends without doing anything.
    ~Guardian();

    // The process of the new release the helper started, which the
    // guardian ends before a rollback of its own.
    void started(pid_t release);

private:
    explicit Guardian(FileDescriptor pipe) : pipe_(std::move(pipe)) {}

    FileDescriptor pipe_;
};

} // namespace loomia::updates
