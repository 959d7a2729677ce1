// The engine's WPRESS reader: listing, testing and unpacking a backup.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/MemoryFile.h"
#include "support/ScratchFolder.h"

#include <cstdint>
#include <filesystem>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile input;
    static fuzz::ScratchFolder scratch;
    input.fill(data, size);
    ArchiveEngine engine("/nonexistent");
    std::size_t rows = 0;
    engine.catalogEntry = [&](const ArchiveEntry&) { ++rows; };
    for (const ArchiveAction action : {ArchiveAction::list, ArchiveAction::test, ArchiveAction::unpack}) {
        try {
            engine.wpress(input.path(), action, scratch.fresh());
        } catch (const ArchiveFailure&) {
        } catch (const std::filesystem::filesystem_error&) {
            // Two entries of one name, or a file where a folder must go.
        }
    }
    return 0;
}
