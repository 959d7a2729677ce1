#pragma once

#include "engine/process/FileDescriptor.h"

#include <filesystem>

namespace loomia {

// Remembers the private folders of extractions (and the engine's temporary
// work folders) while they are in use, so that one left behind by a run
// that was killed outright is found again:
// each folder has a record file in stagingRecordFolder(), locked (flock) by
// the process using it for as long as the folder exists.  A lock nobody
// holds belongs to a run that has ended.
class StagingRecord {
public:
    // Records `folder` (an absolute path) before it is made.  Best effort:
    // without a place for records the extraction goes on unrecorded.
    // parentMade: the folder's parent was made for this run too, and goes
    // with it when it is left empty.
    explicit StagingRecord(const std::filesystem::path& folder, bool parentMade = false);
    StagingRecord(const StagingRecord&) = delete;
    StagingRecord& operator=(const StagingRecord&) = delete;
    // Forgets the folder; call once it is gone.
    ~StagingRecord();

private:
    std::filesystem::path file_;
    FileDescriptor lock_;
};

// $XDG_STATE_HOME (or ~/.local/state) / "app.vantly.loomia/Entpackordner";
// empty without a home folder.
std::filesystem::path stagingRecordFolder();

// Removes the private folders that ended runs left behind, with their
// records; folders of running extractions (in this or any other process)
// are left alone.  A recorded folder is removed only while it is still a
// folder of this user named ".Loomia-…" or "Loomia-…"; a parent made for
// the run goes too when it is an empty folder of this user.  Never throws.
void removeLeftStagingFolders();

} // namespace loomia
