/*
 * Records a termination signal instead of dying, so callers can poll interrupted or
 * stopIfInterrupted and unwind normally.
 */
#include "Interruption.h"

#include "tools/toolsupport/ToolError.h"

#include <csignal>

namespace loomia::tools::hdiutil {

namespace {

// Zero means no signal yet; a later signal overwrites an earlier one.
volatile std::sig_atomic_t received = 0;

void record(int signal) {
    received = signal;
}

} // namespace

void installInterruptionHandlers() {
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking wait returns with EINTR
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool interrupted() {
    return received != 0;
}

void stopIfInterrupted() {
    if (interrupted()) {
        throw ToolError("interrupted");
    }
}

} // namespace loomia::tools::hdiutil
