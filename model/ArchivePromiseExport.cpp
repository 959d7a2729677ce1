#include "model/ArchivePromiseExport.h"

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/WorkFolder.h"
#include "engine/text/Uuid.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace loomia::ArchivePromiseExport {

namespace fs = std::filesystem;

namespace {

void checkPath(const ArchiveEntry& entry) {
    const std::string& path = entry.path;
    bool bad = path.starts_with('/') || path.find('\0') != std::string::npos || entry.name().empty();
    std::size_t start = 0;
    while (!bad) {
        const std::size_t end = path.find('/', start);
        const std::string_view piece = std::string_view(path).substr(start, end - start);
        bad = piece == ".." || piece == ".";
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (bad) {
        throw ArchiveFailure(std::string(invalidPathMessage));
    }
}

// The resolved item must lie strictly inside the resolved extraction folder.
fs::path containedItem(const fs::path& contents, const std::string& entryPath) {
    std::error_code error;
    const fs::path root = fs::canonical(contents, error);
    const fs::path item = error ? fs::path() : fs::canonical(contents / entryPath, error);
    if (error || !item.native().starts_with(root.native() + "/") || !fs::exists(item, error)) {
        throw ArchiveFailure(std::string(unsafeEntryMessage));
    }
    return item;
}

// Copies source into the new path target.  Links inside the tree are copied
// as links, never followed; nothing that already exists is written into.
void copyTree(const fs::path& source, const fs::path& target) {
    const fs::file_status status = fs::symlink_status(source);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(source, target);
    } else if (fs::is_directory(status)) {
        if (!fs::create_directory(target)) {
            throw fs::filesystem_error("create_directory", target,
                                       std::make_error_code(std::errc::file_exists));
        }
        for (const fs::directory_entry& child : fs::directory_iterator(source)) {
            copyTree(child.path(), target / child.path().filename());
        }
        fs::permissions(target, status.permissions());
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(source, target, fs::copy_options::none);
    }
    // Sockets, pipes and devices are not copied.
}

} // namespace

fs::path makePrivateFolder() {
    const fs::path folder = fs::temp_directory_path() / (std::string(folderPrefix) + makeUuid());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("mkdir", folder, std::error_code(errno, std::generic_category()));
    }
    // The process's umask may only have taken bits away; say it exactly.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

void write(const fs::path& archive, const ArchiveEntry& entry, const fs::path& resources,
           const std::string& password, const fs::path& destination) {
    checkPath(entry);
    std::error_code error;
    // A dangling link at the destination counts as existing: copying onto it
    // would write wherever it points.
    if (fs::exists(fs::symlink_status(destination, error))) {
        throw ArchiveFailure(std::string(destinationExistsMessage));
    }
    const WorkFolder folder(makePrivateFolder());
    const fs::path contents = folder / "Contents";

    ArchiveEngine engine(resources);
    engine.execute(ArchiveRequest{
        .action = ArchiveAction::unpack, .files = {archive}, .destination = contents, .password = password});

    const fs::path item = containedItem(contents, entry.path);
    try {
        copyTree(item, destination);
    } catch (const fs::filesystem_error& failure) {
        // Whatever is at the destination now was made by this copy, unless
        // something else got there first.
        const bool raced = failure.code() == std::errc::file_exists &&
                           (failure.path1() == destination || failure.path2() == destination);
        if (!raced) {
            removeWorkTree(destination);
        }
        throw;
    }
}

} // namespace loomia::ArchivePromiseExport
