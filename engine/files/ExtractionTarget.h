#pragma once

#include "engine/process/FileDescriptor.h"

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace loomia {

// An extraction whose target went away while it ran (followed by the
// target's path on a line of its own).
inline constexpr std::string_view destinationGoneMessage =
    "Der Zielordner wurde während des Entpackens entfernt oder verschoben.";

// The folder an extraction lands in, opened once and used through that
// descriptor for the whole run.  The folders above it are the user's choice
// and may be reached through links; the folder itself is made here (or was
// there already) and is never taken through a link: a link in its place,
// put there by someone who may write to the folder above (a shared folder
// without the sticky bit), would lead the extraction into a place of that
// someone's choosing.
class ExtractionTarget {
public:
    // Makes the missing folders up to `destination` and opens it.  Throws
    // std::filesystem::filesystem_error naming the destination (ELOOP when
    // its last component is a link).
    explicit ExtractionTarget(const std::filesystem::path& destination);
    ExtractionTarget(const ExtractionTarget&) = delete;
    ExtractionTarget& operator=(const ExtractionTarget&) = delete;
    // A folder made here that did not receive the extraction (keep() not
    // called) goes again when it is empty.
    ~ExtractionTarget();

    int folder() const { return folder_.get(); }
    const std::filesystem::path& path() const { return path_; }
    bool made() const { return made_; }

    // Whether the folder is still where the user knows it: not removed, and
    // its path still leads to it.
    bool inPlace() const;

    // The extraction landed: the folder stays.
    void keep() { made_ = false; }

private:
    std::filesystem::path path_;
    FileDescriptor parent_;
    FileDescriptor folder_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool made_ = false;
};

} // namespace loomia
