#pragma once

#include "ByteSource.h"
#include "engine/process/FileDescriptor.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace loomia::tools::xip {

// A relative path split into its components; none is empty, "." or "..".
using EntryPath = std::vector<std::string>;

// Creates the items of an archive inside one folder and nowhere else.  Every
// step opens the next folder relative to the previous one without following
// symbolic links, so neither a "../" nor a link unpacked earlier (or already
// present) can lead a later entry out of the folder.  Existing files are never
// replaced; existing folders are merged into.
class ExtractionRoot {
public:
    explicit ExtractionRoot(const std::filesystem::path& folder);
    ExtractionRoot(const ExtractionRoot&) = delete;
    ExtractionRoot& operator=(const ExtractionRoot&) = delete;

    void makeDirectory(const EntryPath& path, mode_t mode, std::int64_t mtime);
    void writeFile(const EntryPath& path, ByteSource& data, mode_t mode, std::int64_t mtime);
    void makeSymlink(const EntryPath& path, const std::string& target, std::int64_t mtime);
    void makeHardLink(const EntryPath& path, const EntryPath& existing);
    // Gives the folders made for folder entries their modes and times; done
    // last, deepest first, so filling them neither fails nor changes the times.
    void finish();

private:
    struct FolderAttributes {
        EntryPath path;
        mode_t mode;
        std::int64_t mtime;
    };

    // A descriptor of the folder holding path's last component; missing
    // folders on the way are created.
    FileDescriptor openParent(const EntryPath& path);

    FileDescriptor root_;
    std::set<EntryPath> createdFolders_;
    std::vector<FolderAttributes> folders_;
};

std::string displayPath(const EntryPath& path);

} // namespace loomia::tools::xip
