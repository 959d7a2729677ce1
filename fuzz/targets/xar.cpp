// xip's xar container: header, table of contents, the Content member found,
// checksummed and decoded to its end.
#include "XarArchive.h"
#include "support/MemoryFile.h"
#include "support/MemorySource.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>

using namespace loomia;
using namespace loomia::tools;
using namespace loomia::tools::xip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile input;
    input.fill(data, size);
    try {
        const XarArchive archive(input.path());
        const std::unique_ptr<ByteSource> content = archive.open(archive.member("Content"));
        fuzz::drain(*content);
    } catch (const ToolError&) {
    }
    return 0;
}
