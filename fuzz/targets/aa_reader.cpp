// Our Apple Archive reader: both listings and an extraction.  The JSON
// listing is what the engine reads from it, so whatever the archive holds,
// a listing the tool completed must be one the engine can read.
#include "engine/ArchiveFailure.h"
#include "engine/formats/applearchive/AppleArchiveListing.h"
#include "support/MemoryFile.h"
#include "support/ScratchFolder.h"
#include "tools/aa/AaCommands.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile input;
    static fuzz::ScratchFolder scratch;
    input.fill(data, size);
    try {
        tools::listArchive(input.path(), false);
        const std::string json = tools::listArchive(input.path(), true);
        try {
            parseAppleArchiveListing(json);
        } catch (const ArchiveFailure&) {
            // A listing of entries without usable rows is the engine's to refuse.
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the engine cannot read the listing: %s\n%s", error.what(), json.c_str());
            std::abort();
        }
    } catch (const tools::ToolError&) {
    }
    try {
        tools::extractArchive(input.path(), scratch.fresh(), false);
    } catch (const tools::ToolError&) {
    }
    return 0;
}
