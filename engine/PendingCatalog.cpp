// Placeholders until the listing and the password probe land (replaced by their own files).
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"

namespace loomia {

std::vector<ArchiveEntry> ArchiveEngine::catalog(const std::filesystem::path&, const std::string&) {
    throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar.");
}
std::string ArchiveEngine::extractionPassword(const std::filesystem::path&, const std::string&,
                                              const std::function<std::optional<std::string>(bool)>&) {
    throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar.");
}

} // namespace loomia
