// Placeholder until the WPRESS reader lands (replaced by its own file).
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"

namespace loomia {

void ArchiveEngine::wpress(const std::filesystem::path&, ArchiveAction, const std::filesystem::path&) {
    throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar.");
}

} // namespace loomia
