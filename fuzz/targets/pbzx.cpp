// xip's pbzx decoder: chunk headers, xz chunks and stored ones.
#include "PbzxStream.h"
#include "support/MemorySource.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>

using namespace loomia;
using namespace loomia::tools;
using namespace loomia::tools::xip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        PbzxStream stream(std::make_unique<fuzz::MemorySource>(data, size));
        fuzz::drain(stream);
    } catch (const ToolError&) {
    }
    return 0;
}
