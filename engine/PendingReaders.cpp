// Placeholders until packing, reading, listing and the password probe land;
// each is replaced by its own file.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"

namespace loomia {

namespace {
[[noreturn]] void unavailable() { throw ArchiveFailure("Diese Funktion ist noch nicht verfügbar."); }
} // namespace

void ArchiveEngine::pack(const ArchiveRequest&) { unavailable(); }
void ArchiveEngine::read(const ArchiveRequest&) { unavailable(); }
std::vector<ArchiveEntry> ArchiveEngine::catalog(const std::filesystem::path&, const std::string&) { unavailable(); }
std::string ArchiveEngine::extractionPassword(const std::filesystem::path&, const std::string&,
                                              const std::function<std::optional<std::string>(bool)>&) {
    unavailable();
}

} // namespace loomia
