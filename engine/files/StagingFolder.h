#pragma once

#include "engine/files/WorkFolder.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace loomia {

// A private folder (mode 0700, hidden ".Loomia-<UUID>") inside an extraction
// target, so it lies on the target's file system.  Tools extract into
// output(); only a complete extraction is then moved into the target, by
// renames, so a failed or cancelled run leaves nothing of itself there.
// Scratch files of the extraction (decoded streams) go into scratch(): they
// need the space where the data goes, not in the temporary folder.
// The folder and whatever is left in it are removed on every way out.
class StagingFolder {
public:
    // target must exist; it may be reached through links (the user chose it).
    explicit StagingFolder(const std::filesystem::path& target);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Where the tools extract to.
    std::filesystem::path output() const { return root_.path() / "Inhalt"; }
    // A folder for scratch files next to the output, on the same file system.
    const std::filesystem::path& scratch() const { return root_.path(); }

    // Moves everything in output() into the target without following any
    // link and without replacing anything: folders merge, any other item
    // already there (a file, a link, a folder where a file belongs) is kept
    // and reported through kept() with its path relative to the target.
    // Set-user-ID, set-group-ID and sticky bits are cleared first, so they
    // never land.  When a move fails, the moves done so far are undone
    // before the error (a std::filesystem::filesystem_error) leaves.
    void moveIntoTarget(const std::function<void(std::string_view)>& kept) const;

private:
    std::filesystem::path target_;
    WorkFolder root_;
};

// The log line for an item that an extraction found already present.
inline constexpr std::string_view keptItemPrefix = "Vorhanden, nicht ersetzt: ";

} // namespace loomia
