// Placeholders until packing and reading land (replaced by their own files).
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"

namespace loomia {

void ArchiveEngine::pack(const ArchiveRequest&) {
    throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar.");
}
void ArchiveEngine::read(const ArchiveRequest&) {
    throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar.");
}

} // namespace loomia
