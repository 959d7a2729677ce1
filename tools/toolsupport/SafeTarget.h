#pragma once

#include "engine/process/ChildProcess.h" // FileDescriptor

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>

namespace loomia::tools {

// The folder an archive is extracted into.  Everything is created relative
// to an open descriptor of it, one piece at a time, never following a
// symbolic link and never replacing what exists: a link planted in the
// archive or already in the target cannot redirect a later write outside.
class SafeTarget {
public:
    // Opens the folder, creating it (one level) when it is missing.
    explicit SafeTarget(const std::filesystem::path& folder);

    // The folder of these pieces below the target, making missing folders.
    // An existing folder is reused; anything else there is an error.
    FileDescriptor folder(std::span<const std::string> pieces) const;
    // A new file open for writing; fails when the name exists in any form.
    FileDescriptor createFile(std::span<const std::string> pieces, mode_t mode) const;
    // A new symbolic link; its text is stored as given and never followed here.
    void createSymlink(std::span<const std::string> pieces, const std::string& linkText) const;
    // Removes a file this extraction made (after it failed half-way).
    void removeFile(std::span<const std::string> pieces) const noexcept;

    const std::filesystem::path& path() const { return path_; }

private:
    FileDescriptor parentOf(std::span<const std::string> pieces) const;
    std::string describe(std::span<const std::string> pieces) const;

    std::filesystem::path path_;
    FileDescriptor root_;
};

} // namespace loomia::tools
