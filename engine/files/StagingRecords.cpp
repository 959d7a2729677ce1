#include "engine/files/StagingRecords.h"

#include "engine/files/WorkFolder.h"
#include "engine/process/ReadUntilEnd.h"
#include "engine/text/Uuid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace loomia {

namespace {

constexpr std::string_view recordEnding = ".record";
constexpr std::string_view unfinishedEnding = ".neu";
// The record's second line when the folder's parent was made for the run.
constexpr std::string_view parentMadeLine = "Zielordner angelegt\n";

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isOwnFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Removes the folder a record names when it still is what we made: a
// folder, ours, named ".Loomia-…" (an extraction's) or "Loomia-…" (a work
// folder).  The name is random, so nothing else lies there by chance.  The
// extraction's own target folder, when the run made it, goes as well if
// nothing else came into it (rmdir removes only an empty folder).
void removeRecordedFolder(const std::string& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        return; // written only in part
    }
    const std::filesystem::path folder(text.substr(0, end));
    const std::string name = folder.filename().string();
    if (!folder.is_absolute() || !(name.starts_with(".Loomia-") || name.starts_with("Loomia-")) ||
        !isOwnFolder(folder)) {
        return;
    }
    removeWorkTree(folder);
    if (std::string_view(text).substr(end + 1) == parentMadeLine && isOwnFolder(folder.parent_path())) {
        ::rmdir(folder.parent_path().c_str());
    }
}

} // namespace

std::filesystem::path stagingRecordFolder() {
    std::filesystem::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::filesystem::path(home) / ".local/state";
    } else {
        return {};
    }
    return base / "app.vantly.loomia/Entpackordner";
}

StagingRecord::StagingRecord(const std::filesystem::path& folder, bool parentMade) {
    const std::filesystem::path records = stagingRecordFolder();
    std::error_code error;
    if (records.empty() || (std::filesystem::create_directories(records, error), error)) {
        return;
    }
    // Written and locked under a name the clean-up passes over, then renamed:
    // a record it sees is always whole and already locked.
    const std::string name = makeUuid();
    const std::filesystem::path unfinished = records / (name + std::string(unfinishedEnding));
    FileDescriptor fd(::open(unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        return;
    }
    if (::flock(fd.get(), LOCK_EX) != 0 ||
        !writeAll(fd.get(), folder.string() + "\n" + (parentMade ? std::string(parentMadeLine) : ""))) {
        ::unlink(unfinished.c_str());
        return;
    }
    const std::filesystem::path file = records / (name + std::string(recordEnding));
    if (::rename(unfinished.c_str(), file.c_str()) != 0) {
        ::unlink(unfinished.c_str());
        return;
    }
    file_ = file;
    lock_ = std::move(fd);
}

StagingRecord::~StagingRecord() {
    if (lock_) {
        ::unlink(file_.c_str());
    }
}

void removeLeftStagingFolders() {
    const std::filesystem::path records = stagingRecordFolder();
    if (records.empty()) {
        return;
    }
    const FileDescriptor folder(::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return;
    }
    for (const std::string& name : folderNames(folder.get())) {
        const bool finished = name.ends_with(recordEnding);
        if (!finished && !name.ends_with(unfinishedEnding)) {
            continue;
        }
        const FileDescriptor record(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // A lock we get belongs to nobody else: that run has ended.  (A run
        // killed before it finished its record had not made its folder yet.)
        if (!record || ::flock(record.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (finished) {
            std::string text;
            readUntilEnd(record.get(), [&](std::string_view chunk) {
                text.append(chunk);
                return true;
            });
            removeRecordedFolder(text);
        }
        ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

} // namespace loomia
