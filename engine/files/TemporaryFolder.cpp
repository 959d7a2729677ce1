/*
 * Makes a new, uniquely named work folder (mode 0700) under a base path. It is recorded before it
 * exists, so a killed run's leftover can be found.
 */
#include "engine/files/TemporaryFolder.h"

#include "engine/text/Uuid.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace loomia {

namespace {

std::filesystem::path newName(const std::filesystem::path& base) {
    return base / ("Loomia-" + makeUuid());
}

// Makes the recorded folder; only then is it the work folder's to remove.
std::filesystem::path made(const std::filesystem::path& folder) {
    // mkdir fails with EEXIST rather than reuse a folder already there, and the thrown error names
    // that path.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    return folder;
}

} // namespace

// The name is generated once and handed on, so the record and the folder get the same path.
TemporaryFolder::TemporaryFolder(const std::filesystem::path& base) : TemporaryFolder(newName(base), true) {}

TemporaryFolder::TemporaryFolder(const std::filesystem::path& folder, bool)
    : record_(folder), folder_(made(folder)) {}

} // namespace loomia
