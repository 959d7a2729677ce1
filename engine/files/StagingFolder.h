#pragma once

#include "engine/files/StagingRecords.h"
#include "engine/process/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace loomia {

// A private folder (mode 0700, hidden ".Loomia-<UUID>") inside an extraction
// target, so it lies on the target's file system.  Tools extract into it;
// only a complete extraction is then moved into the target, by renames, so a
// failed or cancelled run leaves nothing of itself there.  Scratch files of
// the extraction (decoded streams) go into it as well: they need the space
// where the data goes, not in the temporary folder.
//
// The target may be writable by others (a shared folder without the sticky
// bit), who can rename the private folder or put something else under its
// name.  So the folder is reached only through descriptors opened once: the
// tools start in it (folder()) and get paths relative to it, and the result
// moves from there into the target's descriptor.  Whatever happens to the
// names meanwhile, nothing is written, moved or changed outside the target.
//
// The folder and whatever is left in it are removed on every way out; while
// it exists it is recorded (StagingRecord), so one that a killed run left
// behind is removed at the next start.
class StagingFolder {
public:
    // In the open folder `targetFolder` (not owned), which the user knows as
    // `target` (an absolute path).  targetMade: the run made the target, so
    // a clean-up after a killed run removes it too when nothing else is in
    // it.  Throws std::filesystem::filesystem_error naming the target.
    StagingFolder(int targetFolder, const std::filesystem::path& target, bool targetMade);
    // target must exist; it may be reached through links.
    explicit StagingFolder(const std::filesystem::path& target, bool targetMade = false);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // Where the tools extract to, relative to folder().
    static constexpr std::string_view outputName = "Inhalt";

    // The private folder, open: the tools' working folder.
    int folder() const { return folder_.get(); }
    // Its output folder, open.
    int output() const { return output_.get(); }
    // Where the private folder is now, by path (for what takes no descriptor).
    std::filesystem::path path() const { return target_ / name_; }
    // Whether the private folder is still there (someone may have removed
    // it with the target).
    bool present() const;

    // Makes everything in the output folder the extracting user's and clears
    // set-user-ID, set-group-ID and sticky bits (see moveIntoTarget); done
    // once, by whichever of the two comes first.
    void settle() const;

    // Moves everything in the output folder into the target without
    // following any link and without replacing anything: folders merge, any
    // other item already there (a file, a link, a folder where a file
    // belongs) is kept and reported through kept() with its path relative to
    // the target.  Set-user-ID, set-group-ID and sticky bits are cleared
    // first, so they never land, and everything is made the extracting
    // user's (whatever owners a tool restored as root).  When a move fails, the moves done so far
    // are undone before the error (a std::filesystem::filesystem_error
    // naming the target's path) leaves.
    void moveIntoTarget(const std::function<void(std::string_view)>& kept) const;

private:
    void make();
    // Empties the folder through its descriptor and removes it.
    void remove() noexcept;

    std::filesystem::path target_;
    FileDescriptor targetFolder_;
    std::string name_;
    StagingRecord record_;
    FileDescriptor folder_;
    FileDescriptor output_;
    mutable bool settled_ = false;
};

// The log line for an item that an extraction found already present.
inline constexpr std::string_view keptItemPrefix = "Vorhanden, nicht ersetzt: ";

} // namespace loomia
