#include "engine/EngineProcess.h"

#include "engine/files/StagingRecords.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace loomia {

void prepareEngineProcess() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Also stops a core dump piped to a collector, which ignores the limit,
    // and ptrace by the user's other processes.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    removeLeftStagingFolders();
}

} // namespace loomia
