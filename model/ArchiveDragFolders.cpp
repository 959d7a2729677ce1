/*
 * Keeps this run's holding folder, made on first use through
 * ArchivePromiseExport::makePrivateFolder and remembered in a function-local optional, with one
 * UUID-named folder inside it per drag. Once the holding folder is removed, the optional is
 * cleared, so the next holding() makes a new one. removeStale sweeps folders with the same prefix
 * left in the temporary directory by earlier runs.
 */
#include "model/ArchiveDragFolders.h"

#include "engine/files/WorkFolder.h"
#include "engine/text/Uuid.h"
#include "model/ArchivePromiseExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace loomia::ArchiveDragFolders {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& holdingFolder() {
    static std::optional<fs::path> folder;
    return folder;
}

} // namespace

fs::path holding() {
    std::optional<fs::path>& folder = holdingFolder();
    if (!folder) {
        folder = ArchivePromiseExport::makePrivateFolder();
    }
    return *folder;
}

fs::path newDropFolder() {
    const fs::path folder = holding() / makeUuid();
    // mkdir fails, rather than reusing, if the name exists; errno becomes a filesystem_error.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0) {
        throw fs::filesystem_error("mkdir", folder, std::error_code(errno, std::generic_category()));
    }
    return folder;
}

void removeDropFolder(const fs::path& folder) {
    removeWorkTree(folder);
    // The last drop folder takes the run's folder with it: nothing is left
    // in the temporary directory between drags.
    std::optional<fs::path>& holding = holdingFolder();
    // rmdir succeeds only on an empty folder, so the holding folder stays while other drop folders
    // remain in it.
    if (holding && folder.parent_path() == *holding && ::rmdir(holding->c_str()) == 0) {
        holding.reset();
    }
}

void removeHolding() {
    if (std::optional<fs::path>& folder = holdingFolder()) {
        removeWorkTree(*folder);
        folder.reset();
    }
}

void removeStale() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) {
        return;
    }
    // An error while opening or advancing the listing ends the sweep quietly.
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        struct stat info {};
        // Skipped: names without the prefix, anything lstat cannot read, non-directories (lstat
        // does not follow a symbolic link), folders of another user, and this run's holding
        // folder.
        if (!path.filename().native().starts_with(ArchivePromiseExport::folderPrefix) ||
            ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
            path == holdingFolder()) {
            continue;
        }
        removeWorkTree(path);
    }
}

} // namespace loomia::ArchiveDragFolders
