#pragma once

#include "engine/ArchiveEntry.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace loomia {

class ArchiveEngine;

// Extracting one entry of a listed archive to a place a drag was dropped on.
namespace ArchivePromiseExport {

inline constexpr std::string_view invalidPathMessage = "Ungültiger Pfad im Archiv.";
inline constexpr std::string_view destinationExistsMessage = "Die Zieldatei ist bereits vorhanden.";
inline constexpr std::string_view unsafeEntryMessage =
    "Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden.";
// The private folders of drag-out start with this.
inline constexpr std::string_view folderPrefix = "Loomia-drag-";

// Ends a running write from another thread: its tool is stopped at once,
// a copy at its next block.  Final.
class Stop {
public:
    // Any thread, any number of times.
    void request();
    bool requested() const { return requested_.load(); }

    // The engine a write runs, while it runs (write() sets and clears it).
    void attach(ArchiveEngine* engine);

private:
    std::mutex mutex_;
    ArchiveEngine* engine_ = nullptr;
    std::atomic<bool> requested_{false};
};

// Extracts the entry (only it where the archive's tool can choose entries,
// else the whole archive) with a fresh engine into a private folder, checks
// that the entry really lies inside it and puts the entry (a folder with
// everything in it) at destination, which must not exist yet: moved there
// within one file system, otherwise copied without following or replacing
// anything (see DropTransfer).  Everything keeps the times the archive
// gives it.  The private folder is gone when this returns or throws.
// Blocks; never call it on the main thread.
void write(const std::filesystem::path& archive, const ArchiveEntry& entry,
           const std::filesystem::path& resources, const std::string& password,
           const std::filesystem::path& destination, Stop* stop = nullptr);

// Puts an item write() made (in a folder nobody else can enter) at
// destination, which must not exist yet, the way write() does: moved within
// one file system, otherwise copied (see DropTransfer).  An item that is
// already there fails with destinationExistsMessage.  Blocks.
void deliver(const std::filesystem::path& item, const std::filesystem::path& destination,
             Stop* stop = nullptr);

// A new "Loomia-drag-<UUID>" folder with mode 0700 in the temporary
// directory; creation errors are thrown unchanged.
std::filesystem::path makePrivateFolder();

} // namespace ArchivePromiseExport

} // namespace loomia
