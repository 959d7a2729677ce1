#pragma once

#include "engine/files/StagingRecords.h"
#include "engine/files/WorkFolder.h"

#include <filesystem>

namespace loomia {

// A fresh scratch folder "Loomia-<UUID>" (mode 0700) in `base`, removed with
// everything in it when it goes.  While it exists it is recorded (see
// StagingRecord), so one that a run killed outright leaves behind is removed
// at the next start.  Throws std::filesystem::filesystem_error when it
// cannot be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::filesystem::path& base);
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder_ / name; }

private:
    // `folder` is recorded, then made.
    TemporaryFolder(const std::filesystem::path& folder, bool);

    StagingRecord record_;
    WorkFolder folder_;
};

} // namespace loomia
