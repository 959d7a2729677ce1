// attach and detach.  Without privileges nothing can be mounted, so attach
// unpacks the image's volume into the (empty) mount point: a UDIF image is
// first unwrapped to its partition image with 7-Zip, then an ISO 9660 volume
// is unpacked with bsdtar, which keeps its Rock Ridge modes, long names and
// symbolic links (7-Zip reads only the Joliet names and drops links); any
// other file system is left to 7-Zip.
#include "Commands.h"
#include "ImageKind.h"
#include "ScratchFolder.h"
#include "Subprocess.h"
#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace loomia::tools::hdiutil {

namespace fs = std::filesystem;

namespace {

// Set by main() before any command runs: our tools live beside the other
// resource-folder tools, so "7zz" and "tar" are looked for there first.
fs::path& ownFolder() {
    static fs::path folder;
    return folder;
}

std::string resourceTool(const fs::path& relative, const std::string& fallback) {
    if (!ownFolder().empty()) {
        const fs::path candidate = ownFolder() / relative;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return fallback;
}

std::string sevenZip() {
    return resourceTool("../shared/7zz", "7zz");
}
std::string bsdtar() {
    return resourceTool("tar", "bsdtar");
}

void runOrFail(const std::string& program, const std::vector<std::string>& arguments) {
    const ProgramResult result = runProgram(program, arguments, false);
    if (!result.launched) {
        throw ToolError(result.output);
    }
    if (result.exitStatus != 0) {
        throw ToolError(fs::path(program).filename().string() + " ended with status " +
                        std::to_string(result.exitStatus));
    }
}

// Whether a line of bsdtar's is its refusal to make a device node, pipe or
// socket ("NAME: Can't create 'PATH': Operation not permitted"): the engine
// runs us where the kernel refuses every one.
bool isSpecialFileRefusal(std::string_view line) {
    return line.find(": Can't create '") != std::string_view::npos &&
           line.ends_with("': Operation not permitted");
}

// An ISO 9660 volume through bsdtar.  Device nodes, pipes and sockets in it
// are left out, as every extraction leaves them out: bsdtar names each and
// ends with status 1, which then does not fail the attach; the names are
// passed on as bsdtar's verbose lines ("x NAME: Can't create …"), which the
// engine logs as skipped.  Any other trouble fails it.
void unpackIsoVolume(const fs::path& volume, const fs::path& mountPoint) {
    const ProgramResult result =
        runProgram(bsdtar(), {"-x", "-f", volume.string(), "-C", mountPoint.string()}, true);
    if (!result.launched) {
        throw ToolError(result.output);
    }
    std::vector<std::string_view> refusals;
    bool otherTrouble = false;
    for (std::string_view text = result.output; !text.empty();) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.ends_with(": Error exit delayed from previous errors.")) {
            continue;
        }
        if (isSpecialFileRefusal(line)) {
            refusals.push_back(line);
        } else {
            otherTrouble = true;
        }
    }
    if (result.exitStatus == 0 || (result.exitStatus == 1 && !refusals.empty() && !otherTrouble)) {
        for (const std::string_view refusal : refusals) {
            std::printf("x %.*s\n", static_cast<int>(refusal.size()), refusal.data());
        }
        std::fflush(stdout);
        return;
    }
    std::fwrite(result.output.data(), 1, result.output.size(), stderr);
    throw ToolError(fs::path(bsdtar()).filename().string() + " ended with status " +
                    std::to_string(result.exitStatus));
}

void unpackVolume(const fs::path& volume, const fs::path& mountPoint) {
    if (isIso9660(volume)) {
        unpackIsoVolume(volume, mountPoint);
    } else {
        runOrFail(sevenZip(),
                  {"x", "-y", "-bso0", "-bsp0", "-o" + mountPoint.string(), "--", volume.string()});
    }
}

// The partition that holds the volume: the largest one (the others are
// partition maps and boot records).
fs::path largestFile(const fs::path& folder) {
    std::optional<fs::path> best;
    std::uintmax_t bestSize = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && !item.is_symlink() && (!best || item.file_size() > bestSize)) {
            best = item.path();
            bestSize = item.file_size();
        }
    }
    if (!best) {
        throw ToolError("the image holds no partition");
    }
    return *best;
}

// Empties the mount point again unless the attach completed, so a failed
// attach leaves nothing behind.
class MountPointGuard {
public:
    explicit MountPointGuard(fs::path mountPoint) : mountPoint_(std::move(mountPoint)) {}
    MountPointGuard(const MountPointGuard&) = delete;
    MountPointGuard& operator=(const MountPointGuard&) = delete;
    ~MountPointGuard() {
        if (done_) {
            return;
        }
        std::error_code ignored;
        for (const auto& item : fs::directory_iterator(mountPoint_, ignored)) {
            makeWritable(item.path());
            fs::remove_all(item.path(), ignored);
        }
    }
    void release() { done_ = true; }

private:
    // Read-only folders from the image would stop their removal.
    static void makeWritable(const fs::path& path) {
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(path, ignored))) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
            for (const auto& item : fs::recursive_directory_iterator(path, ignored)) {
                if (item.is_directory(ignored) && !item.is_symlink(ignored)) {
                    fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
                }
            }
        }
    }
    fs::path mountPoint_;
    bool done_ = false;
};

void requireEmptyFolder(const fs::path& mountPoint) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(mountPoint, error))) {
        throw ToolError(mountPoint.string() + ": the mount point must be an existing folder");
    }
    if (!fs::is_empty(mountPoint, error) || error) {
        throw ToolError(mountPoint.string() + ": the mount point is not empty");
    }
}

} // namespace

void setOwnFolder(const fs::path& folder) {
    ownFolder() = folder;
}

void attachImage(const AttachCommand& command) {
    requireEmptyFolder(command.mountPoint);
    if (::access(command.image.c_str(), R_OK) != 0) {
        failWithErrno(command.image.string());
    }
    MountPointGuard guard(command.mountPoint);
    if (isUdif(command.image)) {
        // The partition image goes to a hidden scratch folder inside the mount
        // point: on the same file system as the volume, and gone with it.
        const ScratchFolder scratch(command.mountPoint, ".partitions-");
        runOrFail(sevenZip(), {"x", "-tdmg", "-y", "-bso0", "-bsp0", "-o" + scratch.path().string(), "--",
                               command.image.string()});
        unpackVolume(largestFile(scratch.path()), command.mountPoint);
    } else {
        unpackVolume(command.image, command.mountPoint);
    }
    guard.release();
}

void detachImage(const DetachCommand& command) {
    std::error_code error;
    if (!fs::is_directory(command.mountPoint, error)) {
        throw ToolError(command.mountPoint.string() + ": no such mount point");
    }
}

} // namespace loomia::tools::hdiutil
