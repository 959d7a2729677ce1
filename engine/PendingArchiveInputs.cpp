// Placeholder until the volume-set rules of ArchiveInputs arrive: the model
// links against these.  Replaced (and this file deleted) when they do.
#include "engine/ArchiveInputs.h"

namespace loomia::ArchiveInputs {

bool shouldExtract(const std::vector<std::filesystem::path>& urls) {
    return !urls.empty();
}

std::vector<std::filesystem::path> uniqueArchives(const std::vector<std::filesystem::path>& urls) {
    return urls;
}

std::filesystem::path extractionDestination(const std::filesystem::path& archive,
                                            const std::filesystem::path& folder) {
    return folder / archive.stem();
}

} // namespace loomia::ArchiveInputs
