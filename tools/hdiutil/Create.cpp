// create and makehybrid: an ISO 9660 image of a folder, bare or wrapped in UDIF.
#include "Commands.h"
#include "IsoImage.h"
#include "OutputFile.h"
#include "ScratchFolder.h"
#include "UdifWriter.h"
#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

namespace loomia::tools::hdiutil {

namespace {

// The folder's own name, as a volume name when none is given.
std::string folderName(const std::filesystem::path& folder) {
    std::filesystem::path normal = std::filesystem::absolute(folder).lexically_normal();
    if (!normal.has_filename()) {
        normal = normal.parent_path();
    }
    const std::string name = normal.filename().string();
    return name.empty() ? "untitled" : name;
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) {
            failWithErrno(path.string());
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { ::close(fd_); }
    int descriptor() const { return fd_; }

private:
    int fd_;
};

} // namespace

void createImage(const CreateCommand& command) {
    const std::string volumeName =
        command.volumeName.empty() ? folderName(command.sourceFolder) : command.volumeName;
    // Claimed first, so an existing image fails before any work is done.
    OutputFile image(command.image);
    const ScratchFolder scratch(temporaryBase(), "hdiutil-");
    const std::filesystem::path iso = scratch.path() / "volume.iso";
    makeIsoImage(command.sourceFolder, volumeName, iso);
    const ReadOnlyFile raw(iso);
    writeUdif(raw.descriptor(), image.descriptor(), volumeName + " (Apple_ISO : 0)");
    image.commit();
}

void makeHybridImage(const MakeHybridCommand& command) {
    OutputFile image(command.image);
    makeIsoImage(command.sourceFolder, folderName(command.sourceFolder), image.path());
    image.commit();
}

} // namespace loomia::tools::hdiutil
