#pragma once

#include "engine/process/ChildProcess.h"

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace loomia {

// A target folder that extracted files are created in by relative path.
// Every folder below the root is opened relative to its parent and never
// through a symbolic link, so an archive cannot write outside the root even
// when the root already holds links or someone swaps a folder for a link
// while the extraction runs.
class ConfinedFolder {
public:
    // Creates the root with missing parents (the root itself was chosen by
    // the user and may be reached through links) and opens it.  A relative
    // root is an existing folder in the open folder `at`, opened without
    // following a link.
    explicit ConfinedFolder(std::filesystem::path root, int at = AT_FDCWD);

    // Opens the folder at the given components below the root, creating
    // missing ones.  An existing link, or a file where a folder belongs,
    // throws std::filesystem::filesystem_error.
    FileDescriptor openFolder(const std::vector<std::string>& components) const;

    // Creates a new empty file for writing in `folder`; never replaces or
    // follows an existing item.  Returns an invalid descriptor on failure.
    static FileDescriptor createFile(const FileDescriptor& folder, const std::string& name);

private:
    std::filesystem::path root_;
    FileDescriptor rootFd_;
};

} // namespace loomia
