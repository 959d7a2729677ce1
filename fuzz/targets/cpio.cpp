// xip's cpio reader and the expansion of what it reads into a folder:
// headers in both formats, names, links and hard-link groups.
#include "Expansion.h"
#include "support/MemorySource.h"
#include "support/ScratchFolder.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>

using namespace loomia;
using namespace loomia::tools;
using namespace loomia::tools::xip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder scratch;
    fuzz::MemorySource payload(data, size);
    try {
        expandCpio(payload, scratch.fresh());
    } catch (const ToolError&) {
    }
    return 0;
}
