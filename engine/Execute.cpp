/*
 * Rejects a request with no files, then runs pack for a pack action and read for every other
 * action, inside withFileSystemMessages.
 */
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/FileSystemFailure.h"

namespace loomia {

void ArchiveEngine::execute(const ArchiveRequest& request) {
    if (request.files.empty()) {
        throw ArchiveFailure("Keine Dateien ausgewählt.");
    }
    withFileSystemMessages([&] {
        if (request.action == ArchiveAction::pack) {
            pack(request);
        } else {
            read(request);
        }
    });
}

} // namespace loomia
