#pragma once

#include "engine/ArchiveEntry.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace loomia {

// Extracting one entry of a listed archive to a place a drag was dropped on.
namespace ArchivePromiseExport {

inline constexpr std::string_view invalidPathMessage = "Ungültiger Pfad im Archiv.";
inline constexpr std::string_view destinationExistsMessage = "Die Zieldatei ist bereits vorhanden.";
inline constexpr std::string_view unsafeEntryMessage =
    "Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden.";
// The private folders of drag-out start with this.
inline constexpr std::string_view folderPrefix = "Loomia-drag-";

// Extracts the whole archive with a fresh engine into a private folder,
// checks that the entry really lies inside it and copies the entry (a folder
// with everything in it) to destination, which must not exist yet.  The
// private folder is gone when this returns or throws.  Blocks; never call it
// on the main thread.
void write(const std::filesystem::path& archive, const ArchiveEntry& entry,
           const std::filesystem::path& resources, const std::string& password,
           const std::filesystem::path& destination);

// A new "Loomia-drag-<UUID>" folder with mode 0700 in the temporary
// directory; creation errors are thrown unchanged.
std::filesystem::path makePrivateFolder();

} // namespace ArchivePromiseExport

} // namespace loomia
