#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomia {

// Owns one scratch folder and removes it with everything in it when it goes,
// on every way out of the operation that made it.  Removal errors are
// ignored: there is nobody left to report them to.
class WorkFolder {
public:
    explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Removes a file or a whole tree without following symbolic links.  Folders
// an archive extracted without write permission are opened up first, so
// nothing is left behind.  Errors are ignored.
void removeWorkTree(const std::filesystem::path& path);

// Removes everything inside an open folder the same way, leaving the folder.
void removeFolderContents(int folder);

// Creates exactly this folder: no intermediate folders, and an existing one
// is an error as well (the callers make their folders inside a fresh work
// folder, so anything already there is not ours).
void makeWorkSubfolder(const std::filesystem::path& folder);

// The names in an open folder, without "." and "..", read through a
// duplicate of the descriptor (left open); empty when it cannot be read.
std::vector<std::string> folderNames(int folder);

} // namespace loomia
