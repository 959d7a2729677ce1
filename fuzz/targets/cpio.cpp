// xip's cpio reader and the expansion of what it reads into a folder:
// headers in both formats, names, links and hard-link groups.
#include "Expansion.h"
#include "XipError.h"
#include "support/MemorySource.h"
#include "support/ScratchFolder.h"

#include <cstdint>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder scratch;
    fuzz::MemorySource payload(data, size);
    try {
        expandCpio(payload, scratch.fresh());
    } catch (const XipError&) {
    }
    return 0;
}
