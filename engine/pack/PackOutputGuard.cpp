/*
 * Deletes a pack's output unless keep() was called. The constructor lists which volumes named
 * after the destination already exist, and the destructor removes the destination plus each volume
 * that is new since then. For a pack without volumes both lists are empty, so only the destination
 * goes.
 */
#include "engine/pack/PackOutputGuard.h"

#include "engine/volumes/ArchiveOutput.h"
#include "engine/volumes/VolumeNames.h"

namespace loomia {

// volumesBefore_ is declared after destination_ and rarVolumes_, so volumeNames() sees both
// already set.
PackOutputGuard::PackOutputGuard(std::filesystem::path destination, std::optional<bool> rarVolumes)
    : destination_(std::move(destination)), rarVolumes_(rarVolumes), volumesBefore_(volumeNames()) {}

PackOutputGuard::~PackOutputGuard() {
    if (kept_) {
        return;
    }
    // remove() takes a link itself, never what it points at.
    std::error_code ignored;
    std::filesystem::remove(destination_, ignored);
    const auto volumesNow = volumeNames();
    // If either listing failed, older volumes cannot be told from new ones, so none is removed.
    if (!volumesBefore_ || !volumesNow) {
        return;
    }
    for (const std::string& name : *volumesNow) {
        if (!volumesBefore_->contains(name)) {
            std::filesystem::remove(destination_.parent_path() / name, ignored);
        }
    }
}

std::optional<std::set<std::string>> PackOutputGuard::volumeNames() const {
    std::set<std::string> names;
    if (!rarVolumes_) {
        return names;
    }
    std::error_code error;
    const std::vector<std::filesystem::path> items = volumes::listFolder(destination_.parent_path(), error);
    if (error) {
        return std::nullopt;
    }
    for (const std::filesystem::path& item : items) {
        const std::string name = item.filename().string();
        if (ArchiveOutput::isVolumeOf(name, destination_, *rarVolumes_)) {
            names.insert(name);
        }
    }
    return names;
}

} // namespace loomia
