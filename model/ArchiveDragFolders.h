#pragma once

#include <filesystem>

namespace loomia {

// This run's folder for entries handed out through file lists, and the
// clean-up at quit and at start.  Drop targets copy such an entry after the
// drop has ended, so it stays until the program ends.  Main thread only.
namespace ArchiveDragFolders {

// "Loomia-drag-<UUID>" (0700) in the temporary directory, made on first use.
std::filesystem::path holding();
// A new folder of its own in the holding folder for one drag, so two drags
// of equal names never meet.
std::filesystem::path newDropFolder();
// Removes one drag's folder with everything in it (a drag that failed or
// that nobody waits for any more).
void removeDropFolder(const std::filesystem::path& folder);
// Removes this run's folder (at quit).
void removeHolding();
// Removes "Loomia-drag-" folders of this user that an earlier run left
// behind (at start, before any drag of this run).
void removeStale();

} // namespace ArchiveDragFolders

} // namespace loomia
