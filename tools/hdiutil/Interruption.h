#pragma once

namespace loomia::tools::hdiutil {

// SIGTERM, SIGINT and SIGHUP (the engine cancels a tool by terminating its
// process group) no longer kill this program at once: they are recorded, the
// running helper ends from the same signal, and the command fails the usual
// way, so the scratch folder, a half-written image or a half-filled mount
// point are removed on the way out.
void installInterruptionHandlers();
bool interrupted();
// Throws ToolError when a termination signal has arrived.
void stopIfInterrupted();

} // namespace loomia::tools::hdiutil
