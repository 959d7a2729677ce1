#pragma once

#include <filesystem>

namespace loomia {

// This run's folder for the copies of dragged entries, and the clean-up at
// quit and at start.  Each drag has a drop folder of its own in it; the
// folder goes with the last drop folder, and at quit with whatever a drop
// target may still read (see DropCopyKeeper).  Main thread only.
namespace ArchiveDragFolders {

// "Loomia-drag-<UUID>" (0700) in the temporary directory, made on first use.
std::filesystem::path holding();
// A new folder of its own in the holding folder for one drag, so two drags
// of equal names never meet.
std::filesystem::path newDropFolder();
// Removes one drag's folder with everything in it, and this run's folder
// when that was the last one.
void removeDropFolder(const std::filesystem::path& folder);
// Removes this run's folder (at quit).
void removeHolding();
// Removes "Loomia-drag-" folders of this user that an earlier run left
// behind (at start, before any drag of this run).
void removeStale();

} // namespace ArchiveDragFolders

} // namespace loomia
