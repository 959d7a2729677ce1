#pragma once

#include <filesystem>

namespace loomia {

// Moves one item to the desktop Trash (QFile::moveToTrash, the freedesktop
// Trash on Linux).  Throws ArchiveFailure when the item cannot be moved; it
// never falls back to deleting.  The recycle function of the model's services.
void moveToDesktopTrash(const std::filesystem::path& item);

} // namespace loomia
