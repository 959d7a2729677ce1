#pragma once

#include "engine/ArchiveAction.h"
#include "engine/ArchiveFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// One entry of an archive, as a drag out of the contents browser names it:
// its path as the listing gives it, and whether it is a folder, which brings
// everything in it.
struct EntrySelection {
    std::string path;
    bool folder = false;

    bool operator==(const EntrySelection&) const = default;
};

// One unit of work handed to the engine.
struct ArchiveRequest {
    ArchiveAction action;
    // Only packing reads it; readers choose by extension and first bytes.
    ArchiveFormat format = ArchiveFormat::rar;
    // Packing: the inputs.  Reading: the archive is the first element.
    std::vector<std::filesystem::path> files;
    // Packing: the archive to create.  Unpacking: the target folder.
    std::optional<std::filesystem::path> destination;
    // The empty text means none.
    std::string password;
    // Volume size text given to the packers after "-v" (e.g. "100m").
    std::optional<std::string> volume;
    // 1, 3 or 5.
    int compression = 3;
    // Unpacking: only this entry, where the archive's tool can choose
    // entries (7-Zip, the system TAR); the other readers unpack everything.
    std::optional<EntrySelection> only;

    bool operator==(const ArchiveRequest&) const = default;
};

} // namespace loomia
